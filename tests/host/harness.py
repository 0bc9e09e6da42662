"""Runs the launcher's command handler (qv-host) against the stand-in of the
maker's servers, for command tests.

    from harness import Standin, QvHost, HostTestCase

    class LoginTest(HostTestCase):          # a fresh stand-in and home per test
        def test_sign_in(self):
            host = self.start_host()
            reply = host.ok("qv_api", {"path": "/qv/login", "body": {...}})
            self.standin.requests()          # what the server received

`Standin(folder)` starts tests/standin/server.py on a free port with a fresh
CA made in `folder`; `fault(...)`, `requests()`, `reset()` and `post(...)`
speak to it (see tests/standin/standin.py for the faults). `QvHost` starts
the host pointed at it (--api-base, --ca-file, --picture-host) on the
platform of the run (platforms.py: the Linux qv-host, or the Windows one
through Wine), with every folder it uses private to the test; `call` sends
one command and waits for its answer, `events` holds every event so far.
The stand-in always runs here, on Linux; a Windows host reaches it as
localhost, and is always given the CA file.

`wait_until(what, probe)` waits for what the launcher does by itself, after
an answer: every suite that drives it (host, games, Wine, the window) waits
through it.
"""

import collections
import json
import pathlib
import shutil
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from platforms import NAME as PLATFORM_NAME, ROOT, bin_dir, make_platform, private_env  # noqa: F401 (for the tests)
from versions import BUILD_VERSION, OFFERED_VERSION, later_patch  # noqa: E402,F401 (for the tests)

STANDIN = ROOT / "tests" / "standin" / "server.py"
# Schannel tells a body that ends with the connection from one cut short by
# the server's TLS close_notify, which Wine's Schannel never reports: there
# every such body looks cut short, though the stand-in sends it.
skip_where_close_notify_is_unseen = unittest.skipIf(PLATFORM_NAME == "wine",
                                                    "Wine's Schannel does not report a TLS close_notify")
ANSWER_WAIT = 60  # seconds; only a hung host ever waits this long
# The stall limit the host tests run with (the real one is 60 s): long
# enough that a loaded machine never looks stalled, short enough to wait for.
STALL_LIMIT_MS = 2000
STALL_SETTING = f"--stall-limit-ms={STALL_LIMIT_MS}"


ProcStat = collections.namedtuple("ProcStat", "name state ppid session")


def proc_stat(pid):
    """The name (bytes), state, parent and session of a process from
    /proc/<pid>/stat; None when it is gone. Read as bytes: the name is cut at
    15 bytes, which can split a Thai letter of any process on the machine
    (the suites run games and installers with Thai names)."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_bytes()
    except OSError:
        return None
    name, rest = stat[stat.index(b"(") + 1:stat.rindex(b")")], stat[stat.rindex(b")") + 2:].split()
    return ProcStat(name, rest[0].decode(), int(rest[1]), int(rest[3]))


def wait_until(what, probe, limit=ANSWER_WAIT):
    """The first truthy value of `probe()`, polled every tenth of a second;
    fails naming `what` once `limit` seconds have passed. The limit only
    ends a run that would hang: a slow machine passes later, never sooner."""
    give_up = time.monotonic() + limit
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > give_up:
            raise AssertionError(f"waited {limit} s for: {what}")
        time.sleep(0.1)


def small_disk(test, folder, mib):
    """Mounts a file system of `mib` MiB on the empty `folder` for the rest of
    `test` (unmounted in its clean-up); skips the test where no file system
    can be mounted (not root, no mount permission)."""
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={mib}m,mode=0700", "tmpfs", str(folder)],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if mounted.returncode != 0:
        test.skipTest("cannot mount a small file system here: " + mounted.stdout.strip())
    test.addCleanup(subprocess.run, ["umount", "-l", str(folder)], check=True)


def sanitized_host():
    """Whether the Linux qv-host was built with AddressSanitizer (`make
    sanitize`): its shadow memory grows with every block the host sets
    aside, so what the process holds is no longer the host's own."""
    host = bin_dir() / "qv-host"
    return host.is_file() and b"__asan_init" in host.read_bytes()


def status_kib(pid, field):
    """A memory line of /proc/<pid>/status in KiB ("VmSize", "VmRSS", the
    peak "VmHWM"); a line that is not there fails the test rather than
    reading as nothing."""
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def limit_memory(test, host, margin_mib, needed=True):
    """Lets the running Linux `host` map only `margin_mib` MiB beyond what it
    maps now, so a body it cannot hold meets a failing allocation at once
    rather than after the machine's memory. Elsewhere the test is skipped,
    or, when the limit is not `needed` for it, goes on without one."""
    import resource
    if host.platform.name != "linux" or not hasattr(resource, "prlimit"):
        if needed:
            test.skipTest("an address-space limit is set on a Linux process only")
        return
    limit = (status_kib(host.proc.pid, "VmSize") + margin_mib * 1024) * 1024
    resource.prlimit(host.proc.pid, resource.RLIMIT_AS, (limit, limit))


def end_by_closing_input(proc, grace):
    """Ends a child that stops when its standard input closes; killed after `grace` seconds."""
    try:
        proc.stdin.close()
    except BrokenPipeError:
        pass
    if proc.poll() is None:
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Standin:
    def __init__(self, folder, files=(), extra_args=(), name=None):
        """`name`: the host name its clients use, when not its address."""
        self.folder = pathlib.Path(folder)
        args = ["python3", str(STANDIN), "--certs", str(self.folder / "certs"), "--stdin-ends"]
        for f in files:
            args += ["--files", str(f)]
        if name:
            args += ["--name", name]
        args += list(extra_args)
        self._log = open(self.folder / "standin.log", "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self._log, text=True)
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the stand-in did not start: " + (self.folder / "standin.log").read_text())
        info = json.loads(line)
        self.port = info["port"]
        self.base = info["base"]
        self.api_base = info["api_base"]
        self.ca_file = info["ca_file"]
        self.picture_host = info["picture_host"]
        self._tls = ssl.create_default_context(cafile=self.ca_file)

    def post(self, path, body=None):
        """A JSON post to the stand-in itself (not through the launcher)."""
        data = json.dumps(body if body is not None else {}).encode()
        request = urllib.request.Request(self.base + path, data=data, method="POST",
                                         headers={"Content-Type": "application/json"})
        return self._read(request)

    def get(self, path):
        return self._read(urllib.request.Request(self.base + path))

    def status(self, path):
        """The HTTP status of a GET of `path` on the stand-in."""
        try:
            with urllib.request.urlopen(urllib.request.Request(self.base + path), context=self._tls,
                                        timeout=30) as answer:
                return answer.status
        except urllib.error.HTTPError as error:
            return error.code

    def _read(self, request):
        try:
            with urllib.request.urlopen(request, context=self._tls, timeout=30) as answer:
                return json.loads(answer.read())
        except urllib.error.HTTPError as error:
            return json.loads(error.read())

    def fault(self, path, **what):
        """Scripts the next answers for `path` (a regular expression over the
        server's path, e.g. "/api/qv/library"); see standin.py."""
        self.post("/__control/fault", {"path": path, **what})

    def requests(self, path=None):
        """The requests the server received, oldest first (only `path`'s)."""
        seen = self.get("/__control/requests")
        return [r for r in seen if path is None or r["path"] == path]

    def reset(self):
        self.post("/__control/reset")

    def stop(self):
        end_by_closing_input(self.proc, 10)
        self.proc.stdout.close()
        self._log.close()


class HostError(AssertionError):
    pass


class QvHost:
    def __init__(self, folder, settings=(), platform=None, env=None, program=None, cwd=None):
        """The host in `folder`, on `platform` (by default the run's, made in
        `folder`), in the platform's environment unless `env` is given;
        `program`: a copy of the build's host to run instead; `cwd`: its
        working folder, when not the test's."""
        self.folder = pathlib.Path(folder)
        self.platform = platform or make_platform(self.folder)
        self.env = env or self.platform.env
        argv = self.platform.host_argv()
        if program is not None:
            argv[-1] = str(program)
        self._log = open(self.folder / "qv-host.log", "ab")
        self.proc = subprocess.Popen([*argv, *settings], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self._log, text=True, env=self.env, cwd=cwd, bufsize=1, encoding="utf-8")
        self.events = []
        self._answers = {}
        self._cond = threading.Condition()
        self._next_id = 0
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    @classmethod
    def for_standin(cls, folder, standin, extra=(), platform=None, env=None):
        platform = platform or make_platform(folder)
        return cls(folder, [*settings_for(standin, platform), *extra], platform, env)

    def folder_of(self, which):
        """One of the host's known folders (platforms.py), as a path here."""
        return self.platform.folder(which)

    def _read(self):
        for line in self.proc.stdout:
            message = json.loads(line)
            with self._cond:
                if "event" in message:
                    self.events.append(message)
                else:
                    self._answers[message.get("id")] = message
                self._cond.notify_all()
        self.proc.wait()
        with self._cond:
            self._cond.notify_all()

    def send(self, cmd, args=None):
        """Sends a command without waiting; returns its id for `wait`."""
        with self._cond:
            self._next_id += 1
            call_id = self._next_id
        line = json.dumps({"id": call_id, "cmd": cmd, "args": args if args is not None else {}})
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return call_id

    def wait(self, call_id, timeout=ANSWER_WAIT):
        """The answer line of a call: {"id", "ok"} or {"id", "error"}."""
        with self._cond:
            if not self._cond.wait_for(lambda: call_id in self._answers, timeout):
                raise HostError(f"no answer to call {call_id} within {timeout} s")
            return self._answers.pop(call_id)

    def answer_or_end(self, call_id, timeout=ANSWER_WAIT):
        """The answer of a call, or None when the host ended without one."""
        with self._cond:
            if not self._cond.wait_for(lambda: call_id in self._answers or self.proc.poll() is not None, timeout):
                raise HostError(f"neither an answer to call {call_id} nor the end within {timeout} s")
        self._reader.join(5)  # what the host wrote before it ended
        with self._cond:
            return self._answers.pop(call_id, None)

    def answered(self, call_ids):
        """Those of `call_ids` whose answers have come, without waiting."""
        with self._cond:
            return [call_id for call_id in call_ids if call_id in self._answers]

    def call(self, cmd, args=None, timeout=ANSWER_WAIT):
        return self.wait(self.send(cmd, args), timeout)

    def ok(self, cmd, args=None, timeout=ANSWER_WAIT):
        """The result of a call that must succeed."""
        answer = self.call(cmd, args, timeout)
        if "ok" not in answer:
            raise HostError(f"{cmd} failed: {answer.get('error')!r}")
        return answer["ok"]

    def error(self, cmd, args=None, timeout=ANSWER_WAIT):
        """The failure text of a call that must fail."""
        answer = self.call(cmd, args, timeout)
        if "error" not in answer:
            raise HostError(f"{cmd} did not fail: {answer.get('ok')!r}")
        return answer["error"]

    def stop(self):
        end_by_closing_input(self.proc, 30)
        self._reader.join(5)
        # A reader still waiting means a program the host started still holds
        # the pipe (Wine hands its own descriptors on); closing would hang.
        if not self._reader.is_alive():
            self.proc.stdout.close()
        self._log.close()


def settings_for(standin, platform):
    """The host's settings that point it at `standin`."""
    return [f"--api-base={standin.api_base}", f"--ca-file={platform.host_path(standin.ca_file)}",
            f"--picture-host={standin.picture_host}"]


class HostTestCase(unittest.TestCase):
    """A fresh stand-in (`self.standin`), a private folder (`self.folder`)
    and the platform made in it (`self.platform`) per test; `start_host()`
    starts the host against the stand-in."""

    standin_files = ()

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-host-test-"))
        self._hosts = []
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.platform = make_platform(self.folder)
        self.addCleanup(self.platform.stop)
        self.standin = Standin(self.folder, files=self.standin_files, name=self.platform.server_name)
        self.addCleanup(self._clean)

    def _clean(self):
        for host in self._hosts:
            host.stop()
        self.standin.stop()

    def start_host(self, extra=()):
        host = QvHost.for_standin(self.folder, self.standin, extra, self.platform)
        self._hosts.append(host)
        return host
