"""Accounts and sessions: sign-in, registration, password reset, the account
operations and the library.

Accounts are kept in SQLite with salted PBKDF2 password hashes. A session is
a random text handed out in the member "session" of a sign-in reply; a post
carries it back in its body's member "session".

Sample accounts (user name / e-mail / password):
    demo    demo@qv.test    demo1234   a streamer with a TikTok name
    dev     dev@qv.test     dev12345   a developer account
    banned  banned@qv.test  banned123  suspended: every request is BANNED

Control routes: POST /__control/ban {"username"} suspends an account;
GET /__control/reset-codes gives the codes that "/qv/forgot" would have
mailed, by e-mail address.
"""

import datetime
import hashlib
import hmac
import re
import secrets
import sys

from standin import failure, json_reply, ok, on_start, route

USERNAME_RE = re.compile(r"[A-Za-z0-9_.]{3,24}")
EMAIL_RE = re.compile(r"[^@\s]+@[^@\s]+\.[^@\s]+")
TIKTOK_RE = re.compile(r"[A-Za-z0-9_.]{2,24}")

SAMPLE_ACCOUNTS = [
    {"username": "demo", "email": "demo@qv.test", "password": "demo1234", "tiktok": "qv_demo", "role": "streamer"},
    {"username": "dev", "email": "dev@qv.test", "password": "dev12345", "dev": 1},
    {"username": "banned", "email": "banned@qv.test", "password": "banned123", "banned": 1},
]

SCHEMA = """
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY, username TEXT UNIQUE COLLATE NOCASE, email TEXT COLLATE NOCASE,
  salt BLOB, pw_hash BLOB, tiktok TEXT, tiktok_change_at TEXT, role TEXT,
  dev INTEGER DEFAULT 0, beta INTEGER DEFAULT 0, banned INTEGER DEFAULT 0,
  avatar TEXT, custom_avatar INTEGER DEFAULT 0,
  discord_id TEXT, discord_name TEXT, discord_avatar TEXT, created_at TEXT);
CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, account_id INTEGER);
CREATE TABLE IF NOT EXISTS reset_codes (email TEXT PRIMARY KEY COLLATE NOCASE, code TEXT, expires TEXT);
"""


def now():
    return datetime.datetime.now(datetime.timezone.utc)


def iso(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def hash_password(password, salt):
    return hashlib.pbkdf2_hmac("sha256", password.encode(), salt, 20000)


def add_account(server, username, email, password=None, **columns):
    salt = secrets.token_bytes(16)
    pw_hash = hash_password(password, salt) if password else None
    with server.db_lock:
        cur = server.db.execute(
            "INSERT INTO accounts (username, email, salt, pw_hash, created_at) VALUES (?,?,?,?,?)",
            (username, email, salt, pw_hash, iso(now())))
        for name, value in columns.items():
            server.db.execute(f"UPDATE accounts SET {name} = ? WHERE id = ?", (value, cur.lastrowid))
        server.db.commit()
        return cur.lastrowid


@on_start
def _create(server):
    with server.db_lock:
        server.db.executescript(SCHEMA)
        have = server.db.execute("SELECT COUNT(*) FROM accounts").fetchone()[0]
    if not have:
        for sample in SAMPLE_ACCOUNTS:
            sample = dict(sample)
            add_account(server, sample.pop("username"), sample.pop("email"), sample.pop("password"), **sample)


def account_by_id(server, account_id):
    with server.db_lock:
        return server.db.execute("SELECT * FROM accounts WHERE id = ?", (account_id,)).fetchone()


def update_account(server, account_id, **columns):
    with server.db_lock:
        for name, value in columns.items():
            server.db.execute(f"UPDATE accounts SET {name} = ? WHERE id = ?", (value, account_id))
        server.db.commit()
    return account_by_id(server, account_id)


def open_session(server, account_id):
    token = secrets.token_urlsafe(24)
    with server.db_lock:
        server.db.execute("INSERT INTO sessions VALUES (?, ?)", (token, account_id))
        server.db.commit()
    return token


def signed_in(req):
    """(account row, None) for a post that carries a valid session, else
    (None, the failure reply to send)."""
    token = req.field("session")
    if not isinstance(token, str):
        return None, failure("NO_SESSION", "กรุณาเข้าสู่ระบบ")
    with req.server.db_lock:
        row = req.server.db.execute(
            "SELECT accounts.* FROM sessions JOIN accounts ON accounts.id = sessions.account_id "
            "WHERE sessions.token = ?", (token,)).fetchone()
    if row is None:
        return None, failure("NO_SESSION", "กรุณาเข้าสู่ระบบ")
    if row["banned"]:
        return None, failure("BANNED", "บัญชีนี้ถูกระงับ")
    return row, None


def account_record(row):
    discord = None
    if row["discord_id"]:
        discord = {"id": row["discord_id"], "name": row["discord_name"], "avatar": row["discord_avatar"]}
    record = {
        "id": row["id"],
        "username": row["username"],
        "email": row["email"] or "",
        "avatar": row["avatar"] or (row["discord_avatar"] if row["discord_id"] else None),
        "customAvatar": bool(row["custom_avatar"]),
        "hasPassword": row["pw_hash"] is not None,
        "discord": discord,
        "tiktok": row["tiktok"],
        "tiktokChangeAt": row["tiktok_change_at"],
        "dev": bool(row["dev"]),
        "beta": bool(row["beta"]),
    }
    if row["tiktok"]:
        record["rankup"] = sample_rankup()
    return record


def sample_rankup():
    month = now().strftime("%Y%m")
    return [{
        "month": month, "updatedAt": iso(now()), "tier": 3, "lastTier": 2, "status": "keep",
        "diamonds": 12500, "diamondsTarget": 20000, "lastMonthDiamonds": 9800,
        "days": 9, "daysTarget": 15, "minutes": 1320, "minutesTarget": 2400,
        "potential": False, "graduated": False, "bonus": {"minDays": 12, "minHours": 30},
    }]


def signed_in_reply(req, row, created, via="password"):
    token = open_session(req.server, row["id"])
    return ok(session=token, created=created, via=via, account=account_record(row))


def text_field(req, name):
    value = req.field(name)
    return value.strip() if isinstance(value, str) else None


@route("POST", "/api/qv/login")
def login(req):
    identifier = text_field(req, "identifier")
    password = req.field("password")
    if not identifier or not isinstance(password, str) or not password:
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    with req.server.db_lock:
        row = req.server.db.execute(
            "SELECT * FROM accounts WHERE username = ? OR email = ?", (identifier, identifier)).fetchone()
    if row is None or row["pw_hash"] is None or not hmac.compare_digest(
            hash_password(password, row["salt"]), row["pw_hash"]):
        return failure("WRONG_LOGIN", "อีเมล / ชื่อผู้ใช้ หรือรหัสผ่านไม่ถูกต้อง")
    if row["banned"]:
        return failure("BANNED", "บัญชีนี้ถูกระงับ")
    return signed_in_reply(req, row, created=False)


@route("POST", "/api/qv/register")
def register(req):
    username, email, password = text_field(req, "username"), text_field(req, "email"), req.field("password")
    if not username or not email or not isinstance(password, str):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    if not USERNAME_RE.fullmatch(username):
        return failure("BAD_USERNAME", "ชื่อผู้ใช้: อังกฤษ ตัวเลข _ และ . ยาว 3-24 ตัว")
    if not EMAIL_RE.fullmatch(email):
        return failure("BAD_EMAIL", "อีเมลไม่ถูกต้อง")
    if len(password) < 8:
        return failure("WEAK_PASSWORD", "รหัสผ่านต้องยาวอย่างน้อย 8 ตัว")
    with req.server.db_lock:
        if req.server.db.execute("SELECT 1 FROM accounts WHERE username = ?", (username,)).fetchone():
            return failure("USERNAME_TAKEN", "ชื่อผู้ใช้นี้มีคนใช้แล้ว")
        if req.server.db.execute("SELECT 1 FROM accounts WHERE email = ?", (email,)).fetchone():
            return failure("EMAIL_TAKEN", "อีเมลนี้มีบัญชีอยู่แล้ว — ใช้ \"ลืมรหัสผ่าน\"")
        account_id = add_account(req.server, username, email, password)
    return signed_in_reply(req, account_by_id(req.server, account_id), created=True)


@route("POST", "/api/qv/forgot")
def forgot(req):
    email = text_field(req, "email")
    if not email or not EMAIL_RE.fullmatch(email):
        return failure("BAD_EMAIL", "อีเมลไม่ถูกต้อง")
    code = f"{secrets.randbelow(1000000):06d}"
    expires = iso(now() + datetime.timedelta(minutes=15))
    with req.server.db_lock:
        if req.server.db.execute("SELECT 1 FROM accounts WHERE email = ?", (email,)).fetchone():
            req.server.db.execute("INSERT OR REPLACE INTO reset_codes VALUES (?,?,?)", (email, code, expires))
            req.server.db.commit()
            sys.stderr.write(f"standin: the reset code for {email} is {code}\n")
    # The same answer whether or not the address has an account.
    return ok(message="ถ้ามีบัญชีของอีเมลนี้ เราได้ส่งรหัส 6 หลักไปให้แล้ว")


@route("POST", "/api/qv/reset")
def reset(req):
    email, code, password = text_field(req, "email"), text_field(req, "code"), req.field("password")
    if not email or not code or not isinstance(password, str):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    with req.server.db_lock:
        row = req.server.db.execute("SELECT * FROM reset_codes WHERE email = ?", (email,)).fetchone()
    if row is None or not hmac.compare_digest(row["code"], code) or row["expires"] < iso(now()):
        return failure("INVALID_CODE", "รหัสไม่ถูกต้องหรือหมดอายุ — ขอรหัสใหม่")
    if len(password) < 8:
        return failure("WEAK_PASSWORD", "รหัสผ่านต้องยาวอย่างน้อย 8 ตัว")
    salt = secrets.token_bytes(16)
    with req.server.db_lock:
        req.server.db.execute("UPDATE accounts SET salt = ?, pw_hash = ? WHERE email = ?",
                              (salt, hash_password(password, salt), email))
        req.server.db.execute("DELETE FROM reset_codes WHERE email = ?", (email,))
        req.server.db.commit()
    return ok(message="ตั้งรหัสผ่านใหม่แล้ว — เข้าสู่ระบบได้เลย")


@route("POST", "/api/qv/me")
def me(req):
    row, refused = signed_in(req)
    return refused or ok(account=account_record(row))


@route("POST", "/api/qv/logout")
def logout(req):
    token = req.field("session")
    if isinstance(token, str):
        with req.server.db_lock:
            req.server.db.execute("DELETE FROM sessions WHERE token = ?", (token,))
            req.server.db.commit()
    return ok()


@route("POST", "/api/qv/library")
def library(req):
    from routes import catalogue
    row, refused = signed_in(req)
    return refused or ok(account=account_record(row), games=catalogue.games_for(req))


@route("POST", "/api/qv/account/tiktok")
def set_tiktok(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    name = text_field(req, "tiktok")
    name = name.lstrip("@") if name else name
    if not name or not TIKTOK_RE.fullmatch(name):
        return failure("BAD_TIKTOK", "ชื่อ TikTok ใช้ได้แค่ตัวอักษร ตัวเลข _ และ . (2-24 ตัว)")
    if row["tiktok"] and row["tiktok"].lower() == name.lower():
        return failure("TIKTOK_SAME", "บัญชีนี้ใช้ชื่อ TikTok นี้อยู่แล้ว")
    if row["tiktok_change_at"] and row["tiktok_change_at"] > iso(now()):
        return failure("TIKTOK_LOCKED", "เปลี่ยนชื่อ TikTok ได้ทุก 7 วัน — ยังไม่ถึงเวลา",
                       nextChangeAt=row["tiktok_change_at"])
    with req.server.db_lock:
        other = req.server.db.execute("SELECT 1 FROM accounts WHERE tiktok = ? COLLATE NOCASE AND id != ?",
                                      (name, row["id"])).fetchone()
    if other:
        return failure("TIKTOK_IN_USE", "ชื่อ TikTok นี้มีบัญชี QV อื่นใช้อยู่ — ถ้าเป็นของคุณ ติดต่อแอดมิน")
    row = update_account(req.server, row["id"], tiktok=name,
                         tiktok_change_at=iso(now() + datetime.timedelta(days=7)))
    return ok(account=account_record(row))


@route("POST", "/api/qv/account/update")
def update(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    current = req.field("currentPassword")
    if not isinstance(current, str):
        return failure("BAD_REQUEST", "กรอกข้อมูลไม่ครบ")
    if row["pw_hash"] is not None and not hmac.compare_digest(hash_password(current, row["salt"]), row["pw_hash"]):
        return failure("WRONG_PASSWORD", "รหัสผ่านปัจจุบันไม่ถูกต้อง")
    changes = {}
    username, email, new_password = text_field(req, "username"), text_field(req, "email"), req.field("newPassword")
    if username is not None:
        if not USERNAME_RE.fullmatch(username):
            return failure("BAD_USERNAME", "ชื่อผู้ใช้: อังกฤษ ตัวเลข _ และ . ยาว 3-24 ตัว")
        changes["username"] = username
    if email is not None:
        if email and not EMAIL_RE.fullmatch(email):
            return failure("BAD_EMAIL", "อีเมลไม่ถูกต้อง")
        changes["email"] = email
    if isinstance(new_password, str):
        if len(new_password) < 8:
            return failure("WEAK_PASSWORD", "รหัสผ่านต้องยาวอย่างน้อย 8 ตัว")
        salt = secrets.token_bytes(16)
        changes.update(salt=salt, pw_hash=hash_password(new_password, salt))
    try:
        row = update_account(req.server, row["id"], **changes)
    except Exception:  # the unique user name
        return failure("USERNAME_TAKEN", "ชื่อผู้ใช้นี้มีคนใช้แล้ว")
    return ok(account=account_record(row))


@route("POST", "/api/qv/account/avatar")
def set_avatar(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    image = req.field("image")
    if not isinstance(image, str) or not re.match(r"data:image/(webp|jpeg|png);base64,", image):
        return failure("BAD_IMAGE", "รูปไม่ถูกต้อง — รองรับ PNG / JPG / WEBP")
    if len(image) > 200 * 1024 * 4 // 3 + 64:
        return failure("IMAGE_TOO_BIG", "รูปใหญ่เกินไป (สูงสุด 200 KB)")
    return ok(account=account_record(update_account(req.server, row["id"], avatar=image, custom_avatar=1)))


@route("POST", "/api/qv/account/avatar/remove")
def remove_avatar(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    return ok(account=account_record(update_account(req.server, row["id"], avatar=None, custom_avatar=0)))


@route("POST", "/api/qv/discord/link")
def discord_link(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    return ok(url="https://discord.com/oauth2/authorize?response_type=code&state=" + secrets.token_urlsafe(12))


@route("POST", "/api/qv/discord/unlink")
def discord_unlink(req):
    row, refused = signed_in(req)
    if refused:
        return refused
    if row["pw_hash"] is None:
        return failure("NEEDS_PASSWORD_FIRST", "ตั้งรหัสผ่านก่อน แล้วค่อยยกเลิกการเชื่อม Discord")
    row = update_account(req.server, row["id"], discord_id=None, discord_name=None, discord_avatar=None)
    return ok(account=account_record(row))


@route("POST", "/__control/ban")
def control_ban(req):
    with req.server.db_lock:
        req.server.db.execute("UPDATE accounts SET banned = 1 WHERE username = ?", (req.field("username"),))
        req.server.db.commit()
    return ok()


@route("GET", "/__control/reset-codes")
def control_reset_codes(req):
    with req.server.db_lock:
        rows = req.server.db.execute("SELECT email, code FROM reset_codes").fetchall()
    return json_reply({row["email"]: row["code"] for row in rows})
