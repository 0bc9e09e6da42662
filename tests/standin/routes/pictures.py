"""The pictures the catalogue points at: every game's cover and screenshot
and every gallery image, made at start as small PNGs of their own colour,
served under /files/pictures/… after any folder given with --files (so a
test's own pictures take precedence)."""

import hashlib
import struct
import pathlib
import zlib

from routes import catalogue
from standin import on_start, temp_folder


def png(seed, size=16):
    """A valid PNG of one colour picked from `seed`."""
    r, g, b = hashlib.sha256(seed.encode()).digest()[:3]
    row = b"\x00" + bytes([r, g, b]) * size

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * size))
            + chunk(b"IEND", b""))


def picture_names():
    for game in catalogue.GAMES:
        yield f"{game['id']}/cover.png"
        yield f"{game['id']}/shot-1.png"
    for game_id, images in catalogue.GALLERIES.items():
        for image in images:
            yield f"{game_id}/gallery/{image['name']}"


@on_start
def make_pictures(server):
    root = pathlib.Path(temp_folder("qv-standin-pictures-"))
    for name in picture_names():
        path = root / "pictures" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(png(name))
    server.file_roots.append(root)
