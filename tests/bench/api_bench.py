#!/usr/bin/env python3
"""Benchmark, not a test: API posts over a distance. 20 `qv_api` posts in a
row through qv-host, beside one curl process making the same 20 posts on
the connection it keeps, both through a local relay that holds every chunk
20 ms each way (a 40 ms round trip, as a player far from the server has) to
the stand-in.

    python3 tests/bench/api_bench.py [--posts 20] [--runs 7] [--delay-ms 20]

A fresh qv-host for each run, so its first post opens its connection as
curl's does; the posts are timed from the first request to the last answer
(curl's whole process, its start included). The two take turns, the first
of each pair alternating. Prints the time and qv-host's CPU time per post,
min/median/max of both, the ratio of the medians and the load. Goal: at
most 1.3 times curl.
"""

import argparse
import asyncio
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "host"))

from harness import QvHost, Standin, private_env, settings_for  # noqa: E402
from platforms import make_platform  # noqa: E402
from proc_readings import cpu_seconds  # noqa: E402
from turns import load, ratio_of_medians, spread, take_turns  # noqa: E402


class DelayingRelay:
    """A TCP relay on a free loopback port to (host, port) that passes every
    chunk on `delay` seconds after it arrived, in order, each way."""

    def __init__(self, host, port, delay):
        self.target = (host, port)
        self.delay = delay
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self._thread.start()
        ready.wait()

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)
        server = self.loop.run_until_complete(asyncio.start_server(self._serve, "127.0.0.1", 0))
        self.port = server.sockets[0].getsockname()[1]
        ready.set()
        self.loop.run_forever()

    async def _pump(self, reader, writer):
        queue = asyncio.Queue()

        async def deliver():
            while True:
                due, chunk = await queue.get()
                await asyncio.sleep(max(0.0, due - self.loop.time()))
                if not chunk:
                    writer.close()
                    return
                writer.write(chunk)
                await writer.drain()

        sender = asyncio.ensure_future(deliver())
        try:
            while True:
                chunk = await reader.read(65536)
                await queue.put((self.loop.time() + self.delay, chunk))
                if not chunk:
                    break
            await sender
        except (ConnectionError, OSError):
            sender.cancel()
            writer.close()

    async def _serve(self, client_reader, client_writer):
        client_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        server_reader, server_writer = await asyncio.open_connection(*self.target)
        server_writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            await asyncio.gather(self._pump(client_reader, server_writer), self._pump(server_reader, client_writer),
                                 return_exceptions=True)
        except asyncio.CancelledError:
            pass  # the relay stops: the connection ends with it
        client_writer.close()
        server_writer.close()

    def stop(self):
        async def end_connections():
            others = [t for t in asyncio.all_tasks() if t is not asyncio.current_task()]
            for task in others:
                task.cancel()
            await asyncio.gather(*others, return_exceptions=True)

        asyncio.run_coroutine_threadsafe(end_connections(), self.loop).result()
        self.loop.call_soon_threadsafe(self.loop.stop)
        self._thread.join()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--posts", type=int, default=20)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--delay-ms", type=float, default=20.0, help="held each way")
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-api-bench-"))
    try:
        standin = Standin(folder)
        relay = DelayingRelay("127.0.0.1", standin.port, args.delay_ms / 1000)
        base = f"https://127.0.0.1:{relay.port}"
        url = f"{base}/api/qv/me"
        print(f"{args.posts} posts of /qv/me through a relay holding each chunk {args.delay_ms:g} ms each way; "
              f"load at start {load()}")

        def launcher(run):
            run_folder = folder / f"host-{run}"
            run_folder.mkdir()
            platform = make_platform(run_folder)
            settings = [f"--api-base={base}/api", *settings_for(standin, platform)[1:]]
            host = QvHost(run_folder, settings, platform)
            try:
                host.ok("qv_has_session")  # started, before the clock
                cpu_before = cpu_seconds(host.proc.pid)
                start = time.monotonic()
                for _ in range(args.posts):
                    host.ok("qv_api", {"path": "/qv/me"})
                took = time.monotonic() - start
                return took / args.posts, (cpu_seconds(host.proc.pid) - cpu_before) / args.posts
            finally:
                host.stop()
                platform.stop()

        def curl(_run):
            # --next starts each post's options afresh; the connection stays.
            command = ["curl", "-sS"]
            for i in range(args.posts):
                if i:
                    command.append("--next")
                command += ["--cacert", standin.ca_file, "-o", "/dev/null", "-A", "QV-GAME/1.0.0",
                            "-H", "Content-Type: application/json", "--data-binary", "{}", url]
            before = os.times()
            start = time.monotonic()
            subprocess.run(command, check=True, env=private_env(folder / "curl-env"))
            took = time.monotonic() - start
            after = os.times()
            cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
            return took / args.posts, cpu / args.posts

        def show(run, name, per_post, cpu):
            print(f"run {run + 1} {name:8s} {per_post * 1000:7.1f} ms a post, CPU {cpu * 1000:5.2f} ms a post")

        results = take_turns(args.runs, {"qv-host": launcher, "curl": curl}, show)
        for name, values in results.items():
            print(f"{name:8s} a post: {spread([v[0] for v in values], ' ms', 1000, 1)};  "
                  f"CPU: {spread([v[1] for v in values], ' ms', 1000, 2)}")
        print(f"ratio of medians qv-host / curl: {ratio_of_medians(results, 'qv-host', 'curl'):.2f}  "
              f"(goal at most 1.3); load at end {load()}")
        relay.stop()
        standin.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
