"""What the download benchmarks share: nginx serving files over loopback
HTTPS with the stand-in's certificate (a server that sends a file as fast as
the system can, so a comparison is between the clients), a slow location for
a trickled download, the peer (curl, then minisign), the turns the two
take and their report, and a process's memory and the machine's load from
/proc."""

import pathlib
import socket
import statistics
import subprocess
import time

from startup_bench import spread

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
    location /slow/ {{ alias {files}/; limit_rate {slow_rate}; }}
  }}
}}
"""


class Nginx:
    """nginx serving `files` as https://127.0.0.1:<port>/files/, and again at
    `slow_rate` bytes a second under /slow/, with the stand-in's certificate;
    one process of the running user (no master)."""

    def __init__(self, folder, files, cert_file, key_file, slow_rate=4 * 1024 * 1024):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        conf = self.folder / "nginx.conf"
        conf.write_text(NGINX_CONF.format(folder=self.folder, port=self.port, cert_file=cert_file,
                                          key_file=key_file, files=files, slow_rate=slow_rate))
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


def memory_kib(pid, field):
    """A line of /proc/<pid>/status in KiB ("VmHWM": the peak resident
    memory, "VmRSS": now); 0 once the process is gone."""
    try:
        lines = pathlib.Path(f"/proc/{pid}/status").read_text().splitlines()
    except OSError:
        return 0
    for line in lines:
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def load_average():
    """The machine's load over 1, 5 and 15 minutes, as /proc/loadavg gives it."""
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def curl_then_minisign(ca_file, url, public_key, signature_file, out):
    """The peer of a verified download: seconds for `curl -o` of `url`, then
    `minisign -V` of the file with the key and the signature file."""
    start = time.monotonic()
    subprocess.run(["curl", "-sS", "--cacert", str(ca_file), "-o", str(out), url], check=True)
    subprocess.run(["minisign", "-V", "-q", "-p", str(public_key), "-x", str(signature_file), "-m", str(out)],
                   check=True)
    took = time.monotonic() - start
    pathlib.Path(out).unlink()
    return took


def take_turns(sides, runs):
    """Runs each of `sides` ((name, run) pairs; run() answers seconds and a
    note) once a round, the first of each round alternating, so neither
    always meets a warm or a cold machine; prints each run. Answers
    {name: [seconds]} and the load before the first run."""
    times = {name: [] for name, _ in sides}
    load = load_average()
    for run in range(1, runs + 1):
        for name, side in (sides if run % 2 else sides[::-1]):
            took, note = side()
            times[name].append(took)
            print(f"run {run}: {name:15s} {took:.2f} s  {note}", flush=True)
    return times, load


def report(times, load, peaks, limit_mib, ours, peer):
    """min/median/max of each side and of qv-host's peaks, the ratio of the
    medians of `ours` over `peer`, and the load before and now."""
    print()
    for name, values in times.items():
        print(f"{name:15s} {spread(values, ' s', digits=2)}")
    print(f"qv-host peak    {spread(peaks, ' MiB', digits=0)} (limit {limit_mib:.0f} MiB)")
    ratio = statistics.median(times[ours]) / statistics.median(times[peer])
    print(f"ratio of medians ({ours} / {peer}): {ratio:.2f}  (goal: at most 1.0 at a load of about 5); "
          f"load {load}, then {load_average()}")
