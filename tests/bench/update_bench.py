#!/usr/bin/env python3
"""Benchmark, not a test: the launcher's own update of a large signed
package through qv-host over loopback HTTPS, beside `curl -o` followed by
`minisign -V` of the same file. nginx (started by the bench, with the
stand-in's certificate) serves the update manifest and the package, a
script padded to `--mib` MiB that ends at once when started.

    python3 tests/bench/update_bench.py [--mib 64] [--runs 9]

qv-host's side runs from `launcher_update_install` to the end of its
process, which ends once the verified installer has been written and
started: the manifest, the download with its event line for each piece, the
check and the write. The two take turns, the first of each pair
alternating. Prints each run, min/median/max of both, qv-host's peak
resident memory (VmHWM, read every 5 ms until it ends), the ratio of the
medians and the machine's load. Goal: at most 1.0 at a load of about 5.
"""

import argparse
import base64
import json
import pathlib
import shutil
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))
sys.path.insert(0, str(HERE.parent / "standin"))

from harness import QvHost, Standin, private_env  # noqa: E402
from certs import paths_in  # noqa: E402
from downloads import curl_then_minisign, report, show_run  # noqa: E402
from nginx import Nginx  # noqa: E402
from proc_readings import memory_kib  # noqa: E402
from turns import load, take_turns  # noqa: E402
from signing import UPDATER_KEY, sign  # noqa: E402

PACKAGE = "QV-GAME_1.0.17_x64-setup"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-update-bench-"))
    try:
        files = folder / "files"
        packages = files / "QV-GAME" / "packages"
        packages.mkdir(parents=True)
        standin = Standin(folder)
        certs = paths_in(folder / "certs")
        server = Nginx(folder / "nginx", files, certs["cert_file"], certs["key_file"])
        # A script that ends at once; the comment line it never reads pads it.
        head = b"#!/bin/sh\nexit 0\n#"
        package = head + b"x" * (args.mib * 1024 * 1024 - len(head) - 1) + b"\n"
        (packages / PACKAGE).write_bytes(package)
        signature = sign(package, "timestamp:1765789200\tfile:" + PACKAGE + "\tversion:1.0.17")
        url = f"{server.base}/files/QV-GAME/packages/{PACKAGE}"
        (files / "QV-GAME" / "updater.json").write_text(json.dumps(
            {"version": "1.0.17", "platforms": {"windows-x86_64": {"url": url, "signature": signature}}}))
        sig = folder / "package.minisig"
        sig.write_bytes(base64.b64decode(signature))
        public_key = UPDATER_KEY.with_suffix(".pub")
        print(f"package: {len(package) / 1048576:.1f} MiB")

        def reference(_run):
            return curl_then_minisign(standin.ca_file, url, public_key, sig, folder / "curl.bin"), ""

        def launcher(_run):
            env = private_env(folder / "home")
            host = QvHost(folder, [f"--ca-file={standin.ca_file}",
                                   f"--updater-endpoint={server.base}/files/QV-GAME/updater.json"], env=env)
            host.ok("app_version")
            start = time.monotonic()
            host.send("launcher_update_install")
            # The process ends once the installer has started: its peak is
            # read while it runs, the last reading before its end.
            peak = [0]

            def watch():
                while host.proc.poll() is None:
                    peak[0] = max(peak[0], memory_kib(host.proc.pid, "VmHWM"))
                    time.sleep(0.005)

            watcher = threading.Thread(target=watch)
            watcher.start()
            host.proc.wait()
            took = time.monotonic() - start
            watcher.join()
            events = sum(1 for e in host.events if e["event"] == "qv://self-update")
            host.stop()
            # The installer it wrote stays for the run it started; 64 MiB a run is kept no longer.
            shutil.rmtree(folder / "home" / "tmp", ignore_errors=True)
            assert host.proc.returncode == 0 and events > 0, (host.proc.returncode, events)
            peaks.append(peak[0] / 1024)
            return took, f"peak {peak[0] / 1024:.0f} MiB; {events} event lines"

        peaks = []
        load_before = load()
        results = take_turns(args.runs, {"curl+minisign": reference, "qv-host update": launcher}, show_run)
        report(results, load_before, peaks, len(package) / 1048576 + 64, "qv-host update", "curl+minisign")
        server.stop()
        standin.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
