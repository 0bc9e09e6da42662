#!/usr/bin/env python3
"""Benchmark, not a test: `download_files` of 200 pictures of 200 KiB
through qv-host, beside one curl process fetching the same files one after
another. nginx serves them over loopback HTTPS with the stand-in's
certificate (started by the bench, as in install_bench.py).

    python3 tests/bench/pictures_bench.py [--pictures 200] [--kib 200] [--runs 7]

A fresh qv-host for each run, so its first picture opens its connection as
curl's does; the call is timed from its request to its answer (curl's
whole process, its start included), each writing into an empty folder. The
two take turns, the first of each pair alternating. Prints min/median/max
of both, qv-host's CPU time per picture, the ratio of the medians and the
load. Goal: at most 1.5 times curl.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))
sys.path.insert(0, str(HERE.parent / "standin"))

from certs import make_test_certs  # noqa: E402
from harness import QvHost  # noqa: E402
from nginx import Nginx  # noqa: E402
from platforms import make_platform  # noqa: E402
from proc_readings import cpu_seconds  # noqa: E402
from turns import load, ratio_of_medians, spread, take_turns  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pictures", type=int, default=200)
    parser.add_argument("--kib", type=int, default=200)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-pictures-bench-"))
    try:
        files = folder / "files"
        files.mkdir()
        names = [f"p{i:03d}.jpg" for i in range(args.pictures)]
        for name in names:
            (files / name).write_bytes(os.urandom(args.kib * 1024))
        certs = make_test_certs(folder / "certs")
        server = Nginx(folder / "nginx", files, certs["cert_file"], certs["key_file"])
        urls = [f"{server.base}/files/{name}" for name in names]
        picture_host = server.base.removeprefix("https://")
        print(f"{args.pictures} pictures of {args.kib} KiB from nginx; load at start {load()}")

        def launcher(run):
            run_folder = folder / f"host-{run}"
            run_folder.mkdir()
            platform = make_platform(run_folder)
            settings = [f"--api-base={server.base}/api", f"--ca-file={certs['ca_file']}",
                        f"--picture-host={picture_host}"]
            host = QvHost(run_folder, settings, platform)
            try:
                host.ok("qv_has_session")  # started, before the clock
                cpu_before = cpu_seconds(host.proc.pid)
                items = [{"url": url, "name": name.removesuffix(".jpg")} for url, name in zip(urls, names)]
                start = time.monotonic()
                saved = host.ok("download_files", {"game": "bench", "items": items}, timeout=600)
                took = time.monotonic() - start
                if len(saved) != len(names):
                    raise RuntimeError(f"qv-host saved {len(saved)} pictures")
                return took, (cpu_seconds(host.proc.pid) - cpu_before) / args.pictures
            finally:
                host.stop()
                platform.stop()
                shutil.rmtree(run_folder, ignore_errors=True)

        def curl(run):
            out = folder / f"curl-{run}"
            out.mkdir()
            command = ["curl", "-sS", "--cacert", certs["ca_file"], "--output-dir", str(out)]
            for url in urls:
                command += ["-O", url]
            start = time.monotonic()
            subprocess.run(command, check=True)
            took = time.monotonic() - start
            shutil.rmtree(out)
            return took, None

        def show(run, name, took, cpu):
            cpu_text = f", CPU {cpu * 1000:.2f} ms a picture" if cpu is not None else ""
            print(f"run {run + 1} {name:8s} {took:6.3f} s{cpu_text}")

        results = take_turns(args.runs, {"qv-host": launcher, "curl": curl}, show)
        for name, values in results.items():
            print(f"{name:8s} {spread([v[0] for v in values], ' s')}")
        print(f"qv-host CPU a picture: {spread([v[1] for v in results['qv-host']], ' ms', 1000, 2)}")
        print(f"ratio of medians qv-host / curl: {ratio_of_medians(results, 'qv-host', 'curl'):.2f}  "
              f"(goal at most 1.5); load at end {load()}")
        server.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
