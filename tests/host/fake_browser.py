#!/usr/bin/env python3
"""A stand-in for the default browser, the desktop's handler of https
addresses in a test's private XDG folders (see browser_env).

Records each address it is given as one JSON line in $QV_BROWSER_RECORD.
With $QV_BROWSER_FOLLOW=1 it then plays the user: it opens the address
(trusting $QV_BROWSER_CA), follows the redirect back to the launcher's
loopback listener and writes that final page to $QV_BROWSER_PAGE."""
import json
import os
import pathlib
import shutil
import ssl
import sys
import urllib.request


def browser_env(env, folder):
    """`env` with fresh XDG folders in `folder` in which this program is the
    default handler of https addresses, and no other handler exists."""
    folder = pathlib.Path(folder)
    env = dict(env, XDG_DATA_HOME=str(folder / "data"), XDG_CONFIG_HOME=str(folder / "config"),
               XDG_DATA_DIRS=str(folder / "system-data"), XDG_CONFIG_DIRS=str(folder / "system-config"))
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"):
        pathlib.Path(env[name]).mkdir(parents=True, exist_ok=True)
    program = folder / "fake-browser"
    shutil.copy(__file__, program)
    program.chmod(0o755)
    apps = pathlib.Path(env["XDG_DATA_HOME"]) / "applications"
    apps.mkdir(exist_ok=True)
    (apps / "qv-fake-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Fake browser\nNoDisplay=true\n"
        f"Exec={program} %u\nMimeType=x-scheme-handler/https;\n")
    (pathlib.Path(env["XDG_CONFIG_HOME"]) / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/https=qv-fake-browser.desktop\n")
    return env


def main():
    url = sys.argv[1] if len(sys.argv) > 1 else ""
    with open(os.environ["QV_BROWSER_RECORD"], "a") as out:
        out.write(json.dumps({"argv": sys.argv[1:]}) + "\n")
    if os.environ.get("QV_BROWSER_FOLLOW") != "1":
        return 0
    context = ssl.create_default_context(cafile=os.environ["QV_BROWSER_CA"])
    opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=context),
                                         urllib.request.ProxyHandler({}))
    with opener.open(url, timeout=30) as answer:
        page = {"status": answer.status, "headers": dict(answer.headers.items()),
                "body": answer.read().decode("utf-8")}
    with open(os.environ["QV_BROWSER_PAGE"], "w") as out:
        json.dump(page, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
