#!/usr/bin/env python3
"""Benchmark, not a test: installing a large signed installer through
qv-host over loopback HTTPS, beside `curl -o` followed by `minisign -V` of
the same file. The installer and its manifest are served by nginx (TLS with
the stand-in's certificate), which the bench starts itself: a server that
sends a file as fast as the system can, so the comparison is between the
two clients.

    python3 tests/bench/install_bench.py [--mib 256] [--runs 7]

The two take turns, the first of each pair alternating. Prints each run,
min/median/max of both, qv-host's peak resident memory (VmHWM), the ratio
of the medians and the machine's load. Then one install trickled from
nginx at `--trickle` MiB a second, qv-host's resident memory read every
tenth of a second beside the bytes received so far (its progress events):
the most it ever held beyond them. Goals: the install at most 1.0 times
curl plus minisign at a load of about 5, the peak no more than the
installer's size plus 64 MiB, and during the trickle never more than the
bytes received plus 64 MiB.
"""

import argparse
import json
import pathlib
import shutil
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))
sys.path.insert(0, str(HERE.parent / "standin"))

from harness import QvHost, Standin, bin_dir, private_env  # noqa: E402
from certs import paths_in  # noqa: E402
from game_releases import SigningKey, publish  # noqa: E402
from downloads import curl_then_minisign, report, show_run  # noqa: E402
from nginx import Nginx  # noqa: E402
from proc_readings import memory_kib  # noqa: E402
from turns import load, take_turns  # noqa: E402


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--trickle", type=int, default=16, help="MiB a second of the trickled install")
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-install-bench-"))
    try:
        files = folder / "files"
        standin = Standin(folder)
        certs = paths_in(folder / "certs")
        server = Nginx(folder / "nginx", files, certs["cert_file"], certs["key_file"],
                       slow_rate=args.trickle * 1024 * 1024)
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

        def reference(_run):
            return curl_then_minisign(standin.ca_file, url, key.public_file, sig, folder / "curl.bin"), ""

        def start_host():
            return TimedHost(folder, [f"--api-base={standin.api_base}", f"--ca-file={standin.ca_file}"], env=env)

        def install_args(manifest_path):
            return {"gameId": "bench", "productName": "Bench Game", "exe": "bench.exe",
                    "updater": f"{server.base}/files/{manifest_path}", "pubkey": key.pubkey}

        def launcher(_run):
            host = start_host()
            start = time.monotonic()
            local = host.ok("game_install", install_args(release.manifest_path), timeout=600)
            took = time.monotonic() - start
            phases = "  ".join(f"{p} +{t - start:.2f}" for p, t in host.phase_times.items())
            peak = memory_kib(host.proc.pid, "VmHWM") / 1024
            host.stop()
            assert local["installed"], local
            peaks.append(peak)
            return took, f"peak {peak:.0f} MiB; phases {phases}"

        def trickled():
            """The most qv-host held beyond the bytes received while the
            installer trickled in, and the bytes then received, in MiB."""
            manifest = json.loads((files / release.manifest_path).read_text())
            for entry in manifest["platforms"].values():
                entry["url"] = entry["url"].replace(f"{server.base}/files/", f"{server.base}/slow/")
            slow_path = release.manifest_path.replace("latest.json", "latest-slow.json")
            (files / slow_path).write_text(json.dumps(manifest))
            host = start_host()
            host.ok("app_version")
            before = memory_kib(host.proc.pid, "VmRSS")
            call = host.send("game_install", install_args(slow_path))
            worst = (0.0, 0)
            while not host.answered([call]):
                received = max([e["payload"]["received"] for e in list(host.events)
                                if e["payload"].get("phase") == "download"] or [0])
                held = (memory_kib(host.proc.pid, "VmRSS") - before) * 1024
                if received < size and held - received > worst[0]:
                    worst = (held - received, received)
                time.sleep(0.1)
            local = host.wait(call, timeout=600)
            host.stop()
            assert local.get("ok", {}).get("installed"), local
            return worst[0] / 1048576, worst[1] / 1048576

        peaks = []
        load_before = load()
        results = take_turns(args.runs, {"curl+minisign": reference, "qv-host install": launcher}, show_run)
        report(results, load_before, peaks, size / 1048576 + 64, "qv-host install", "curl+minisign")
        beyond, at = trickled()
        print(f"trickled at {args.trickle} MiB/s: at most {beyond:.1f} MiB held beyond the bytes received "
              f"(then {at:.0f} MiB in; limit 64 MiB)")
        server.stop()
        standin.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
