"""Signed releases of the sample games, for `make run`: each game of the
catalogue gets a release manifest under /files/games/<id>/latest.json and a
real installer signed with a minisign key made for this run, whose public
key the catalogue then carries.

Made only when the environment names what an installer needs:
QV_SAMPLE_GAME (the game binary the installers carry) and QV_REG_TOOL (the
registry tool they write the Uninstall entry with); otherwise the
catalogue keeps an empty key and the manifests are missing.

    POST /__control/release {"game": "qv-racer", "version": "1.1.0"}
publishes a newer release of one game, so an update can be tried; with
"padding": N its installer carries N bytes of filler, so that its download
can last long enough to be watched.
"""

import os
import pathlib
import sys

from standin import failure, ok, on_start, route, temp_folder

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
import game_releases  # noqa: E402
from routes import catalogue  # noqa: E402

STATE = {}


def publish(game, version, padding=0):
    return game_releases.publish(
        STATE["files"], f"games/{game['id']}", STATE["key"], base=STATE["base"],
        product=game["productName"], version=version, exe=game["exe"], install_dir=None,
        reg_tool=STATE["reg_tool"], game_binary=STATE["game_binary"], padding=padding)


@on_start
def make_releases(server):
    game_binary, reg_tool = os.environ.get("QV_SAMPLE_GAME"), os.environ.get("QV_REG_TOOL")
    if not game_binary or not reg_tool:
        return
    folder = pathlib.Path(temp_folder("qv-standin-releases-"))
    STATE.update(files=folder / "files", key=game_releases.SigningKey.make(folder / "keys"),
                 base=f"https://127.0.0.1:{server.server_address[1]}", reg_tool=reg_tool,
                 game_binary=game_binary)
    server.file_roots.insert(0, STATE["files"])
    for game in catalogue.GAMES:
        game["pubkey"] = STATE["key"].pubkey
        publish(game, "1.0.0")


@route("POST", "/__control/release")
def new_release(req):
    game = catalogue.find_game(req.field("game"))
    version, padding = req.field("version"), req.field("padding", 0)
    if not STATE or game is None or not isinstance(version, str) or not isinstance(padding, int) or padding < 0:
        return failure("BAD_REQUEST", "no such game, or releases are off", status=400)
    publish(game, version, padding)
    return ok(version=version)
