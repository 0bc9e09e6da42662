#!/usr/bin/env python3
"""Benchmark, not a test: installing a large signed installer through
qv-host over loopback HTTPS, beside `curl -o` followed by `minisign -V` of
the same file. The installer and its manifest are served by nginx (TLS with
the stand-in's certificate), which the bench starts itself: a server that
sends a file as fast as the system can, so the comparison is between the
two clients.

    python3 tests/bench/install_bench.py [--mib 256] [--runs 7]

The two take turns, the first of each pair alternating. Prints each run,
min/median/max of both, qv-host's peak resident memory (VmHWM) and the
ratio of the medians. Goals: the install at most 0.7 times curl plus
minisign, and the peak no more than the installer's size plus 64 MiB.
"""

import argparse
import json
import os
import pathlib
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))
sys.path.insert(0, str(HERE.parent / "standin"))

from harness import QvHost, Standin, bin_dir, private_env  # noqa: E402
from certs import paths_in  # noqa: E402
from game_releases import SigningKey, publish  # noqa: E402


class TimedHost(QvHost):
    """Notes when each progress phase first arrives."""

    def __init__(self, *args, **kw):
        self.phase_times = {}
        super().__init__(*args, **kw)

    def _read(self):
        for line in self.proc.stdout:
            message = json.loads(line)
            with self._cond:
                if "event" in message:
                    payload = message["payload"]
                    phase = payload.get("phase") if isinstance(payload, dict) else None
                    self.phase_times.setdefault(phase, time.monotonic())
                    self.events.append(message)
                else:
                    self._answers[message.get("id")] = message
                self._cond.notify_all()


def peak_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


NGINX_CONF = """daemon off;
master_process off;
pid {folder}/nginx.pid;
error_log {folder}/error.log;
events {{}}
http {{
  access_log off;
  sendfile on;
  client_body_temp_path {folder}/body;
  proxy_temp_path {folder}/proxy;
  fastcgi_temp_path {folder}/fastcgi;
  uwsgi_temp_path {folder}/uwsgi;
  scgi_temp_path {folder}/scgi;
  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {cert_file};
    ssl_certificate_key {key_file};
    location /files/ {{ alias {files}/; }}
  }}
}}
"""


class Nginx:
    """nginx serving `files` as https://127.0.0.1:<port>/files/ with the
    stand-in's certificate; one process of the running user (no master)."""

    def __init__(self, folder, files, cert_file, key_file):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        conf = self.folder / "nginx.conf"
        conf.write_text(NGINX_CONF.format(folder=self.folder, port=self.port, cert_file=cert_file,
                                          key_file=key_file, files=files))
        self.proc = subprocess.Popen(["nginx", "-p", str(self.folder), "-e", str(self.folder / "error.log"),
                                      "-c", str(conf)])
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("nginx did not start: " + (self.folder / "error.log").read_text())
                time.sleep(0.05)
        self.base = f"https://127.0.0.1:{self.port}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-install-bench-"))
    try:
        files = folder / "files"
        standin = Standin(folder)
        certs = paths_in(folder / "certs")
        server = Nginx(folder / "nginx", files, certs["cert_file"], certs["key_file"])
        key = SigningKey.make(folder / "keys")
        env = private_env(folder)
        env["QV_REGISTRY_DIR"] = str(folder / "registry")
        release = publish(files, "games/bench", key, base=server.base, product="Bench Game", version="1.0.0",
                          exe="bench.exe", install_dir=folder / "games" / "bench", reg_tool=bin_dir() / "qv-reg",
                          padding=args.mib * 1024 * 1024)
        size = len(release.installer)
        url = f"{server.base}/files/{release.installer_path}"
        sig = folder / "setup.minisig"
        sig.write_text(release.signature)
        print(f"installer: {size / 1048576:.1f} MiB")

        def reference():
            out = folder / "curl.bin"
            start = time.monotonic()
            subprocess.run(["curl", "-sS", "--cacert", standin.ca_file, "-o", str(out), url], check=True)
            subprocess.run(["minisign", "-V", "-q", "-p", str(key.public_file), "-x", str(sig), "-m", str(out)],
                           check=True)
            took = time.monotonic() - start
            out.unlink()
            return took, ""

        def launcher():
            host = TimedHost(folder, [f"--api-base={standin.api_base}", f"--ca-file={standin.ca_file}"], env=env)
            start = time.monotonic()
            local = host.ok("game_install", {"gameId": "bench", "productName": "Bench Game", "exe": "bench.exe",
                                             "updater": f"{server.base}/files/{release.manifest_path}",
                                             "pubkey": key.pubkey}, timeout=600)
            took = time.monotonic() - start
            phases = "  ".join(f"{p} +{t - start:.2f}" for p, t in host.phase_times.items())
            peak = peak_kib(host.proc.pid) / 1024
            host.stop()
            assert local["installed"], local
            peaks.append(peak)
            return took, f"peak {peak:.0f} MiB; phases {phases}"

        times = {"curl+minisign": [], "qv-host install": []}
        peaks = []
        sides = [("curl+minisign", reference), ("qv-host install", launcher)]
        for run in range(1, args.runs + 1):
            # Alternate which goes first, so neither always meets a warm or a cold machine.
            for name, side in (sides if run % 2 else sides[::-1]):
                took, note = side()
                times[name].append(took)
                print(f"run {run}: {name:15s} {took:.2f} s  {note}", flush=True)
        print()
        for name, values in times.items():
            print(f"{name:15s} min {min(values):.2f}  median {statistics.median(values):.2f}  max {max(values):.2f} s")
        print(f"qv-host peak    min {min(peaks):.0f}  median {statistics.median(peaks):.0f}  max {max(peaks):.0f} MiB "
              f"(limit {size / 1048576 + 64:.0f} MiB)")
        ratio = statistics.median(times["qv-host install"]) / statistics.median(times["curl+minisign"])
        print(f"ratio of medians (qv-host / curl+minisign): {ratio:.2f}  (goal: at most 0.70)")
        server.stop()
        standin.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
