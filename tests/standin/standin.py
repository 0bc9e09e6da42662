"""The core of the stand-in of the maker's servers: requests, replies, the
route table, scripted faults and the record of requests.

Routes live in modules of the folder routes/ (each is imported at start):

    from standin import route, ok, failure

    @route("POST", "/api/qv/guides")
    def guides(req):
        return ok(topics=[...])

    @route("GET", r"/api/qv/games/(?P<game>[^/]+)/gallery")
    def gallery(req, game): ...

A pattern is a regular expression matched against the whole path (query
excluded, percent-escapes kept as sent); named groups become keyword
arguments. A handler returns a `Reply` (`ok`, `failure`, `json_reply`,
`Reply(...)`). `req.server` is the running `StandinServer`: its `db`
(sqlite3, behind `db_lock`), `state` (a dict routes may use) and
`base_url` of the request's own host. `@on_start` registers a function
run with the server before the first request (tables, sample data).

Files under /files/... are served from the folders given with --files, then
from the folder files/ beside this module, unless a route claims the path
(a route may use `req.server.find_file(req.path)` to prefer a real file).

Faults are scripted through the control routes (never recorded):
    POST /__control/fault     {"path": "/api/qv/library", "method": "POST",
                               "times": 1, ...what to do...}
        what to do, any mix:  "status": 500, "body": "<html>…" (text; any
        JSON value with "json"; raw bytes with "body_base64"), "content_type": "text/html",
        "headers": {"X": "y"}, "stall_before_head": seconds,
        "stall_after_head": seconds, "cut_after": bytes of the body sent
        before the connection closes, without TLS close_notify (the head
        still announces the whole length), "close_before_head": true
        (close without answering), "no_length": true (no Content-Length;
        the body ends with the connection and TLS close_notify, or with
        "cut_after" without it), "chunked": true (the body as one chunk,
        the connection kept), "piece_size": bytes and "piece_pause":
        seconds (the body sent in pieces of that size with that pause
        between them),
        "stall_after": bytes of the body sent before the server goes quiet
        with the connection open (until the client leaves or the server
        stops), "endless": true (no Content-Length, the body repeated for
        as long as the client reads).
        Without "body"/"json" the route's own reply is sent, changed as told.
        "times" absent: until reset. "path" is a regular expression too.
    GET  /__control/requests  every request so far: method, path, query,
                              headers (names lower-case), body (text), json
    POST /__control/reset     drop every fault and the record
"""

import json
import re
import shutil
import tempfile
import threading
import urllib.parse

ROUTES = []  # (method, compiled pattern, handler), first match wins
SETUPS = []  # functions run with the server once it is built (tables, sample data)
TEMP_FOLDERS = []  # made for this run; removed when the server ends


def temp_folder(prefix):
    """A new folder in the temporary folder that lasts as long as the server."""
    folder = tempfile.mkdtemp(prefix=prefix)
    TEMP_FOLDERS.append(folder)
    return folder


def remove_temp_folders():
    while TEMP_FOLDERS:
        shutil.rmtree(TEMP_FOLDERS.pop(), ignore_errors=True)


def on_start(setup):
    """Registers `setup(server)`, run once before the first request."""
    SETUPS.append(setup)
    return setup


def route(method, pattern):
    """Registers a handler for `method` ("GET", "POST", or "*") and a path
    pattern. Later registrations of the same method and pattern replace
    earlier ones, so a test-only module can override a default route."""
    compiled = re.compile(pattern)

    def register(handler):
        for i, (m, p, _) in enumerate(ROUTES):
            if m == method and p.pattern == pattern:
                ROUTES[i] = (method, compiled, handler)
                return handler
        ROUTES.append((method, compiled, handler))
        return handler

    return register


def find_route(method, path):
    for m, pattern, handler in ROUTES:
        if m not in ("*", method):
            continue
        match = pattern.fullmatch(path)
        if match:
            return handler, match.groupdict()
    return None, None


class Reply:
    def __init__(self, status=200, body=b"", content_type="application/json", headers=None):
        self.status = status
        self.body = body.encode() if isinstance(body, str) else body
        self.content_type = content_type
        self.headers = dict(headers or {})


def json_reply(value, status=200):
    return Reply(status, json.dumps(value, ensure_ascii=False).encode())


def ok(**members):
    return json_reply({"success": True, **members})


def failure(code, message=None, status=200, **members):
    body = {"success": False, "code": code, **members}
    if message is not None:
        body["message"] = message
    return json_reply(body, status)


class Request:
    def __init__(self, server, method, target, headers, body, connection=None):
        self.server = server
        self.method = method
        # The client's end of the connection ("127.0.0.1:40112"): requests
        # that share it came over one kept connection.
        self.connection = connection
        parts = urllib.parse.urlsplit(target)
        self.path = parts.path
        self.query_text = parts.query
        self.query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        self.headers = {k.lower(): v for k, v in headers.items()}
        self.body = body
        self._json = None
        self._json_read = False

    def json(self):
        """The body as JSON; None when it is not JSON."""
        if not self._json_read:
            self._json_read = True
            try:
                self._json = json.loads(self.body.decode("utf-8"))
            except (UnicodeDecodeError, ValueError):
                self._json = None
        return self._json

    def field(self, name, default=None):
        """A member of a JSON-object body."""
        body = self.json()
        return body.get(name, default) if isinstance(body, dict) else default

    @property
    def base_url(self):
        return "https://" + self.headers.get("host", "127.0.0.1")

    def record(self):
        return {"method": self.method, "path": self.path, "query": self.query_text,
                "headers": self.headers, "body": self.body.decode("utf-8", "replace"),
                "json": self.json(), "connection": self.connection}


class Faults:
    """Scripted answers, each for a number of matching requests."""

    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []

    def add(self, spec):
        spec = dict(spec)
        spec["_pattern"] = re.compile(spec.get("path", ".*"))
        with self._lock:
            self._faults.append(spec)

    def take(self, method, path):
        with self._lock:
            for spec in self._faults:
                if spec.get("method") not in (None, method):
                    continue
                if not spec["_pattern"].fullmatch(path):
                    continue
                if "times" in spec and spec["times"] is not None:
                    spec["times"] -= 1
                    if spec["times"] <= 0:
                        self._faults.remove(spec)
                return spec
        return None

    def clear(self):
        with self._lock:
            self._faults.clear()


class Recorder:
    def __init__(self):
        self._lock = threading.Lock()
        self._requests = []

    def add(self, record):
        with self._lock:
            self._requests.append(record)

    def all(self):
        with self._lock:
            return list(self._requests)

    def clear(self):
        with self._lock:
            self._requests.clear()


@route("POST", "/__control/fault")
def _control_fault(req):
    spec = req.json()
    if not isinstance(spec, dict):
        return failure("BAD_REQUEST", status=400)
    req.server.faults.add(spec)
    return ok()


@route("GET", "/__control/requests")
def _control_requests(req):
    return json_reply(req.server.recorder.all())


@route("POST", "/__control/reset")
def _control_reset(req):
    req.server.faults.clear()
    req.server.recorder.clear()
    return ok()
