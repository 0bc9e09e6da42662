"""Discord sign-in: the start and finish calls, and a stand-in of Discord's
sign-in page under /discord/ on this server.

POST /api/qv/discord/login/start {"challenge", "port"} keeps the challenge
and the launcher's loopback port and answers the sign-in address
    <this server>/discord/oauth2/authorize?state=S
(tests point the launcher's Discord prefix at <this server>/discord/). A GET
of that address plays the user approving: a 302 to
    http://127.0.0.1:<port>/qv-callback?ticket=T
with a one-time ticket T that holds characters needing escapes ("+", "/",
"="), or, with "deny=CODE" added to the query, to "?error=CODE".
POST /api/qv/discord/login/finish {"ticket", "verifier"} accepts a ticket
once, when SHA-256 of the verifier (base64url, no "=") is the challenge, and
signs in the Discord user "qv_discord" (made on first use) with a session.
Other start replies are scripted with the stand-in's faults.
"""

import base64
import hashlib
import secrets
import urllib.parse

from routes import accounts
from standin import Reply, failure, ok, route

DISCORD_USER = {"username": "qv_discord", "email": "discord@qv.test", "discord_id": "4242",
                "discord_name": "QV Discord"}


def pending(server):
    return server.state.setdefault("discord", {"states": {}, "tickets": {}})


@route("POST", "/api/qv/discord/login/start")
def login_start(req):
    book = pending(req.server)
    challenge, port = req.field("challenge"), req.field("port")
    if not isinstance(challenge, str) or not isinstance(port, int):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    state = secrets.token_urlsafe(12)
    book["states"][state] = {"challenge": challenge, "port": port}
    return ok(url=f"{req.base_url}/discord/oauth2/authorize?state={state}")


@route("GET", "/discord/oauth2/authorize")
def authorize(req):
    book = pending(req.server)
    state = (req.query.get("state") or [""])[0]
    entry = book["states"].pop(state, None)
    if entry is None:
        return Reply(400, "unknown sign-in", "text/plain")
    deny = (req.query.get("deny") or [None])[0]
    if deny is not None:
        query = urllib.parse.urlencode({"error": deny})
    else:
        ticket = secrets.token_urlsafe(9) + "+/="
        book["tickets"][ticket] = entry["challenge"]
        query = urllib.parse.urlencode({"ticket": ticket})
    return Reply(302, b"", None, {"Location": f"http://127.0.0.1:{entry['port']}/qv-callback?{query}"})


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii", "replace")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


@route("POST", "/api/qv/discord/login/finish")
def login_finish(req):
    book = pending(req.server)
    ticket, verifier = req.field("ticket"), req.field("verifier")
    if not isinstance(ticket, str) or not isinstance(verifier, str):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    challenge = book["tickets"].pop(ticket, None)
    if challenge is None:
        return failure("EXPIRED", "ลิงก์เข้าสู่ระบบหมดอายุ")
    if challenge_of(verifier) != challenge:
        return failure("BAD_VERIFIER", "การยืนยันไม่ถูกต้อง")
    with req.server.db_lock:
        row = req.server.db.execute("SELECT * FROM accounts WHERE discord_id = ?",
                                    (DISCORD_USER["discord_id"],)).fetchone()
    created = row is None
    if created:
        user = dict(DISCORD_USER)
        account_id = accounts.add_account(req.server, user.pop("username"), user.pop("email"), **user)
        row = accounts.account_by_id(req.server, account_id)
    return accounts.signed_in_reply(req, row, created=created, via="discord")
