#!/usr/bin/env python3
"""A stand-in for the default browser, installed as `xdg-open` on PATH.

Records each address it is given as one JSON line in $QV_BROWSER_RECORD.
With $QV_BROWSER_FOLLOW=1 it then plays the user: it opens the address
(trusting $QV_BROWSER_CA), follows the redirect back to the launcher's
loopback listener and writes that final page to $QV_BROWSER_PAGE."""
import json
import os
import ssl
import sys
import urllib.request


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
