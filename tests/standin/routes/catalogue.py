"""The public catalogue, galleries and setup guides.

Addresses in the records (covers, screenshots, release manifests) are made
from the request's own host, so they point back at this server's /files/.
`GAMES` is the sample catalogue; other modules may change it at start
(e.g. to fill in a game's release manifest and public key).
"""

import urllib.parse

from standin import failure, ok, route

GAMES = [
    {
        "id": "qv-racer", "name": "QV Racer", "tagline": "แข่งรถบนถนนกลางคืน",
        "description": "เกมแข่งรถสำหรับไลฟ์ ผู้ชมส่งของขวัญเพื่อเร่งความเร็วให้รถของคุณ",
        "status": "open", "productName": "QV Racer", "exe": "QVRacer.exe",
        "tags": [{"icon": "bolt", "color": "red", "th": "แข่งรถ", "en": "Racing"},
                 {"icon": "users", "color": "blue", "th": "เล่นกับผู้ชม", "en": "With viewers"}],
        "video": None, "played": {"n30": 42, "lastAt": "2026-12-01T10:00:00.000Z"},
    },
    {
        "id": "qv-farm", "name": "QV Farm", "tagline": "ปลูกผักกับผู้ชม",
        "description": "ฟาร์มที่ผู้ชมช่วยกันรดน้ำ ยิ่งไลฟ์นาน ผลผลิตยิ่งมาก",
        "status": "maintenance", "productName": "QV Farm", "exe": "QVFarm.exe",
        "tags": [{"icon": "smile", "color": "green", "th": "ฟาร์ม", "en": "Farming"}],
        "video": None,
    },
    {
        "id": "qv-space", "name": "QV Space", "tagline": "เร็วๆ นี้",
        "description": "ยิงอุกกาบาตไปกับผู้ชม",
        "status": "coming_soon", "productName": "QV Space", "exe": "QVSpace.exe",
        "tags": [], "video": None,
    },
]

GALLERIES = {
    "qv-racer": [{"id": 1, "name": "night-city.png"}, {"id": 2, "name": "finish-line.png"}],
}

GUIDES = {
    "qv-racer": [
        {"id": 1, "title": "เชื่อมต่อ TikTok LIVE",
         "body": "เปิด TikTok LIVE Studio ก่อน แล้วกดเชื่อมต่อในเกม\nดูเพิ่มเติมที่ https://example.test/help",
         "video": None},
        {"id": 2, "title": "ตั้งค่าเสียง", "body": "เลือกอุปกรณ์เสียงในเมนูตั้งค่า",
         "video": {"type": "youtube", "id": "aaaaaaaaaaa", "url": "https://www.youtube.com/watch?v=aaaaaaaaaaa"}},
    ],
}


def game_record(req, game):
    base = req.base_url
    record = {
        "cover": f"{base}/files/pictures/{game['id']}/cover.png",
        "screenshots": [f"{base}/files/pictures/{game['id']}/shot-1.png"],
        "updater": f"{base}/files/games/{game['id']}/latest.json",
        "pubkey": "",
    }
    record.update(game)
    return record


def games_for(req):
    return [game_record(req, game) for game in GAMES]


def find_game(game_id):
    return next((g for g in GAMES if g["id"] == game_id), None)


@route("GET", "/api/qv/games")
def games(req):
    return ok(games=games_for(req))


@route("GET", r"/api/qv/games/(?P<game_id>[^/]+)/gallery")
def gallery(req, game_id):
    game_id = urllib.parse.unquote(game_id)
    if find_game(game_id) is None:
        return failure("GAME_NOT_FOUND", "ไม่พบเกม")
    base = req.base_url
    images = []
    for image in GALLERIES.get(game_id, []):
        url = f"{base}/files/pictures/{game_id}/gallery/{image['name']}"
        images.append({**image, "url": url, "thumb": url})
    return ok(images=images)


@route("POST", "/api/qv/guides")
def guides(req):
    from routes import accounts
    _, refused = accounts.signed_in(req)
    if refused:
        return refused
    game_id = req.field("game")
    if not isinstance(game_id, str) or find_game(game_id) is None:
        return failure("GAME_NOT_FOUND", "ไม่พบเกม")
    return ok(topics=GUIDES.get(game_id, []))
