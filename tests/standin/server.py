#!/usr/bin/env python3
"""The stand-in of the maker's API and file server, for tests and `make run`.

    server.py [--port N] [--certs DIR] [--files DIR]... [--db FILE] [--verbose]

HTTPS on 127.0.0.1 with a test CA: the certificates in --certs (made there
with the openssl command when missing; default: a fresh temporary folder).
Once listening it prints one JSON line on standard output,
    {"port": 8443, "base": "https://127.0.0.1:8443", "api_base": ".../api",
     "ca_file": ".../ca.pem", "picture_host": "127.0.0.1:8443"}
and serves until it is ended (SIGTERM, SIGINT or end of standard input
with --stdin-ends).

The routes, faults and the record of requests are in standin.py; the API's
routes in routes/. Python's standard library only.
"""

import argparse
import base64
import http.server
import importlib
import json
import mimetypes
import os
import pathlib
import signal
import socket
import socketserver
import ssl
import sqlite3
import sys
import threading
import urllib.parse

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import certs  # noqa: E402
import standin  # noqa: E402
from standin import Reply, Request  # noqa: E402

MAX_BODY = 64 * 1024 * 1024


def load_routes():
    for path in sorted((HERE / "routes").glob("*.py")):
        if path.name.startswith("_"):
            continue
        importlib.import_module("routes." + path.stem)


class StandinServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # The default backlog of 5 overflows when many clients connect at once
    # on a loaded machine; the kernel then drops their SYNs, and each retry
    # waits twice as long (1, 2, 4, 8 s...) until a client's time is up.
    request_queue_size = 128

    def __init__(self, address, tls, file_roots, db_path, verbose):
        self.tls = tls
        self.file_roots = [pathlib.Path(p) for p in file_roots]
        self.verbose = verbose
        self.stopping = threading.Event()
        self.faults = standin.Faults()
        self.recorder = standin.Recorder()
        self.state = {}
        self.db_lock = threading.RLock()
        self.db = sqlite3.connect(db_path, check_same_thread=False)
        self.db.row_factory = sqlite3.Row
        super().__init__(address, Handler)

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer (a test that cut a transfer) is
        # no error of ours.
        if self.verbose:
            super().handle_error(request, client_address)

    def find_file(self, path):
        """The file of the files folders that a "/files/..." path names, or
        None (also for a path that climbs out with "..")."""
        relative = urllib.parse.unquote(path[len("/files/"):])
        parts = [p for p in relative.split("/") if p not in ("", ".")]
        if not path.startswith("/files/") or not parts or ".." in parts:
            return None
        for root in self.file_roots:
            candidate = root.joinpath(*parts)
            if candidate.is_file():
                return candidate
        return None

    def wait(self, seconds):
        """Sleeps, but wakes when the server stops, so a stalled answer never
        holds up the end of a test."""
        self.stopping.wait(seconds)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "qv-standin"
    sys_version = ""
    # The head and the body leave in two writes; with Nagle's algorithm the
    # body waits for the client's delayed acknowledgement of the head, about
    # 40 ms on every answer.
    disable_nagle_algorithm = True

    def setup(self):
        # The handshake runs on this connection's own thread, so a client
        # that never finishes it cannot block the others.
        self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        # How the TLS session ends: "close_notify", "abrupt", or None (as
        # the ssl module leaves it, which sends close_notify of its own).
        self.tls_end = None
        super().setup()

    def finish(self):
        super().finish()
        if self.tls_end == "close_notify":
            # A body without a length ends with the connection, and a server
            # ends TLS with close_notify: without it a client may rightly
            # take the body for one cut short (Schannel does).
            try:
                self.request.settimeout(5)
                self.request.unwrap()
            except (OSError, ValueError):
                pass
        elif self.tls_end == "abrupt":
            # A cut: the TCP connection ends under TLS, so the close_notify
            # that the ssl module sends when the socket goes finds it shut.
            try:
                with socket.socket(fileno=os.dup(self.request.fileno())) as raw:
                    raw.shutdown(socket.SHUT_WR)
            except OSError:
                pass

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("standin: " + fmt % args + "\n")

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def do_PUT(self):
        self.answer()

    def do_DELETE(self):
        self.answer()

    def read_body(self):
        length = self.headers.get("Content-Length")
        if length is not None:
            n = int(length)
            if n > MAX_BODY:
                raise ValueError("body too large")
            return self.rfile.read(n)
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        return b""

    def answer(self):
        try:
            body = self.read_body()
        except ValueError:
            self.close_connection = True
            self.send_reply(Reply(413, b"", "text/plain"))
            return
        req = Request(self.server, self.command, self.path, dict(self.headers.items()), body,
                      "%s:%s" % self.client_address[:2])
        control = req.path.startswith("/__control/")
        if not control:
            self.server.recorder.add(req.record())
        fault = None if control else self.server.faults.take(req.method, req.path)
        if fault and fault.get("stall_before_head"):
            self.server.wait(float(fault["stall_before_head"]))
        if fault and fault.get("close_before_head"):
            self.close_connection = True
            return
        if fault and ("body" in fault or "json" in fault or "body_base64" in fault):
            if "json" in fault:
                reply = Reply(200, json.dumps(fault["json"], ensure_ascii=False).encode())
            elif "body_base64" in fault:
                reply = Reply(200, base64.b64decode(fault["body_base64"]))
            else:
                reply = Reply(200, fault["body"], "text/plain")
        else:
            reply = self.route(req)
        if fault:
            reply.status = int(fault.get("status", reply.status))
            reply.content_type = fault.get("content_type", reply.content_type)
            reply.headers.update(fault.get("headers", {}))
        self.send_reply(reply, fault or {})

    def route(self, req):
        handler, groups = standin.find_route(req.method, req.path)
        if handler is None and req.path.startswith("/files/") and req.method == "GET":
            return self.serve_file(req)
        if handler is None:
            return standin.failure("NOT_FOUND", "ไม่พบ", status=404)
        try:
            return handler(req, **groups)
        except Exception as error:  # a bug in a route: answer 500, keep serving
            sys.stderr.write(f"standin: route {req.path} failed: {error!r}\n")
            return standin.failure("SERVER", "server ขัดข้อง", status=500)

    def serve_file(self, req):
        found = self.server.find_file(req.path)
        if found is None:
            return Reply(404, b"not found", "text/plain")
        kind = mimetypes.guess_type(found.name)[0] or "application/octet-stream"
        return Reply(200, found.read_bytes(), kind)

    def send_reply(self, reply, fault=None):
        fault = fault or {}
        body = reply.body
        self.send_response(reply.status)
        if reply.content_type:
            self.send_header("Content-Type", reply.content_type)
        for name, value in reply.headers.items():
            self.send_header(name, value)
        cut = fault.get("cut_after")
        endless = bool(fault.get("endless"))
        chunked = bool(fault.get("chunked"))
        no_length = bool(fault.get("no_length")) or endless or chunked
        if chunked:
            # Framed by its chunks: the connection stays open after it.
            self.send_header("Transfer-Encoding", "chunked")
            no_length = cut = None
        elif not no_length:
            self.send_header("Content-Length", str(len(body)))
        if cut is not None or no_length:
            # Without a length the end of the body is the end of the connection.
            self.close_connection = True
            self.tls_end = "close_notify" if cut is None else "abrupt"
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        if fault.get("stall_after_head"):
            self.server.wait(float(fault["stall_after_head"]))
        if self.command == "HEAD":
            return
        if endless:
            self.send_endless(body or b"x")
            return
        if chunked:
            self.wfile.write(b"%x\r\n%s\r\n0\r\n\r\n" % (len(body), body) if body else b"0\r\n\r\n")
            self.wfile.flush()
            return
        data = body if cut is None else body[: int(cut)]
        quiet = fault.get("stall_after")
        if quiet is not None:
            # Part of the body, then silence with the connection held open,
            # until the client gives up or the server stops.
            self.wfile.write(data[: int(quiet)])
            self.wfile.flush()
            self.server.wait(None)
            return
        piece = int(fault.get("piece_size") or 0)
        if piece <= 0:
            self.wfile.write(data)
            self.wfile.flush()
            return
        # Paced pieces, each flushed on its own (one TLS record each), so the
        # client reads them one by one.
        for start in range(0, len(data), piece):
            if start:
                self.server.wait(float(fault.get("piece_pause", 0.1)))
            self.wfile.write(data[start:start + piece])
            self.wfile.flush()


    def send_endless(self, pattern):
        """The body repeated for as long as the client reads it."""
        block = pattern * max(1, (1024 * 1024) // len(pattern))
        try:
            while not self.server.stopping.is_set():
                self.wfile.write(block)
        except (OSError, ValueError):
            pass  # the client went away: what an endless body waits for
        self.tls_end = "abrupt"


def tls_context(paths):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(paths["cert_file"], paths["key_file"])
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    parser.add_argument("--certs", help="folder of the test CA (made when missing)")
    parser.add_argument("--files", action="append", default=[], help="a folder served under /files/")
    parser.add_argument("--db", default=":memory:", help="the accounts database (default: in memory)")
    parser.add_argument("--stdin-ends", action="store_true", help="stop when standard input closes")
    parser.add_argument("--name", default="127.0.0.1",
                        help="the host name of the printed addresses (localhost for clients that match no IP address)")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    cert_dir = args.certs or standin.temp_folder("qv-standin-certs-")
    paths = certs.paths_in(cert_dir) if certs.have_certs(cert_dir) else certs.make_test_certs(cert_dir)
    load_routes()
    server = StandinServer(("127.0.0.1", args.port), tls_context(paths),
                           args.files + [str(HERE / "files")], args.db, args.verbose)
    for setup in standin.SETUPS:
        setup(server)
    port = server.server_address[1]
    base = f"https://{args.name}:{port}"
    print(json.dumps({"port": port, "base": base, "api_base": base + "/api",
                      "ca_file": paths["ca_file"], "picture_host": f"{args.name}:{port}"}), flush=True)

    def stop(*_):
        server.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    if args.stdin_ends:
        threading.Thread(target=lambda: (sys.stdin.read(), stop()), daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.1)
        server.server_close()
    finally:
        # What this run made goes with it, however it ends.
        standin.remove_temp_folders()
    os._exit(0)


if __name__ == "__main__":
    main()
