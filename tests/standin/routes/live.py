"""The LIVE list and its heartbeat.

A heartbeat with a game marks the account as playing it for two minutes;
the empty text withdraws it. Only accounts with a TikTok name and a role
(a streamer, a developer or a beta tester) are tracked.
"""

import datetime
import threading

from routes import accounts, catalogue
from standin import failure, ok, route

BEAT_LIFETIME = datetime.timedelta(minutes=2)
_lock = threading.Lock()


def beats(server):
    return server.state.setdefault("live_beats", {})  # account id -> (game id, since, last beat)


@route("POST", "/api/qv/live/beat")
def beat(req):
    row, refused = accounts.signed_in(req)
    if refused:
        return refused
    game_id = req.field("game")
    if not isinstance(game_id, str):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    if not row["tiktok"]:
        return ok(tracked=False, reason="NO_TIKTOK")
    if not (row["role"] or row["dev"] or row["beta"]):
        return ok(tracked=False, reason="NO_ROLE")
    now = accounts.now()
    with _lock:
        table = beats(req.server)
        if game_id == "":
            table.pop(row["id"], None)
            return ok(tracked=False, reason="WITHDRAWN")
        if catalogue.find_game(game_id) is None:
            return failure("GAME_NOT_FOUND", "ไม่พบเกม")
        previous = table.get(row["id"])
        since = previous[1] if previous and previous[0] == game_id else now
        table[row["id"]] = (game_id, since, now)
    return ok(tracked=True, reason="OK")


@route("POST", "/api/qv/live/list")
def live_list(req):
    row, refused = accounts.signed_in(req)
    if refused:
        return refused
    now = accounts.now()
    entries = []
    with _lock:
        current = [(k, v) for k, v in beats(req.server).items() if now - v[2] < BEAT_LIFETIME]
    for account_id, (game_id, since, _) in current:
        member = accounts.account_by_id(req.server, account_id)
        game = catalogue.game_record(req, catalogue.find_game(game_id))
        entries.append({
            "tiktok": member["tiktok"], "name": member["username"], "avatar": member["avatar"],
            "title": f"เล่น {game['name']}", "game": {"id": game["id"], "name": game["name"], "cover": game["cover"]},
            "viewers": 12, "liveSince": accounts.iso(since), "playingSince": accounts.iso(since),
            "mine": account_id == row["id"],
        })
    return ok(live=entries, at=accounts.iso(now))
