"""launcher_update_check and launcher_update_install through qv-host against
the stand-in's update manifest and signed packages (real minisign
signatures, a real installer that records how it was started: a script on
Linux, a Windows program under Wine)."""

import base64
import importlib
import io
import pathlib
import socket
import sys
import unittest
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "standin"))

from harness import (BUILD_VERSION, OFFERED_VERSION, STALL_LIMIT_MS, STALL_SETTING, HostTestCase, QvHost, limit_memory, settings_for,  # noqa: E402
                     later_patch, skip_where_close_notify_is_unseen, wait_until)
from platforms import program_and_rest, split_windows_command_line  # noqa: E402
from signing import make_key, sign  # noqa: E402

MANIFEST_PATH = "/files/QV-GAME/updater.json"
PACKAGE_PATH = "/files/QV-GAME/packages/"
NO_RELEASE = "Could not fetch a valid release JSON from the remote"
DOWNLOAD_FAILED = "ดาวน์โหลดอัปเดตไม่สำเร็จ: "
INSTALL_FAILED = "ติดตั้งอัปเดตไม่สำเร็จ: "


def recording_installer(platform, pieces=None):
    """The platform's recording installer; with `pieces`, padded to a
    length that is a multiple of `pieces` of at least 250 bytes each (the
    length of a piece is answered too)."""
    if platform.name == "linux":
        data = importlib.import_module("routes.launcher_update").RECORDING_INSTALLER
    else:
        data = platform.program("qv-recorder.exe").read_bytes()
    if pieces is None:
        return data
    piece = max(250, -(-(len(data) + 2) // pieces))
    size = piece * pieces
    # A comment line the script never reaches; filler after a program's image.
    filler = b"#" + b"x" * (size - len(data) - 2) + b"\n" if platform.name == "linux" else b"\0" * (size - len(data))
    return data + filler, piece


class LauncherUpdateTest(HostTestCase):
    def endpoint_arg(self):
        return f"--updater-endpoint={self.standin.base}{MANIFEST_PATH}?v={{{{current_version}}}}"

    def host_args(self):
        return [self.endpoint_arg(), STALL_SETTING]

    def host(self):
        return self.start_host(self.host_args())

    def publish(self, manifest=None, packages=None):
        spec = {}
        if manifest is not None:
            spec["manifest"] = manifest
        if packages:
            spec["packages"] = {name: base64.b64encode(data).decode() for name, data in packages.items()}
        self.standin.post("/__control/launcher-update", spec)

    def release(self, data, version=OFFERED_VERSION, signed_for=OFFERED_VERSION, name="pkg", secret_key=None, served=None):
        """Publishes `data` signed for `signed_for` (None: no version item)
        as the release `version`; `served` replaces the bytes sent."""
        comment = "timestamp:1765789200\tfile:" + name + ("" if signed_for is None else "\tversion:" + signed_for)
        signature = sign(data, comment) if secret_key is None else sign(data, comment, secret_key)
        self.publish({"version": version, "platforms": {
            "windows-x86_64": {"url": "{base}" + PACKAGE_PATH + name, "signature": signature}}},
            {name: data if served is None else served})

    def tmp_entries(self, host):
        return sorted(p.name for p in host.folder_of("temp").iterdir())

    def record_file(self, host):
        return host.folder_of("home") / ("qv-installer.args" if self.platform.name == "linux"
                                         else self.platform.RECORDER_LOG)

    def installer_record(self, host, wait=30):
        """The recorded program, arguments, (on Linux) descriptors and (under
        Wine) raw line after the program of the started installer."""
        record = self.record_file(host)

        def written():
            # A Windows recorder's line is whole once its "\n" is there: the
            # file can exist a moment before.
            return record.exists() and (self.platform.name == "linux" or record.read_bytes().endswith(b"\n"))
        wait_until("the installer to run", written, wait)
        if self.platform.name != "linux":
            [line] = record.read_text(encoding="utf-8").splitlines()
            program, *args = split_windows_command_line(line)
            return program, args, None, program_and_rest(line)[1]
        args = record.read_bytes().split(b"\0")[:-1]
        lines = (host.folder_of("home") / "qv-installer.fds").read_text().split("\n")[:-1]
        fds = dict(line.split(" ", 1) for line in lines)
        return None, [a.decode() for a in args], fds, None

    def assert_installed(self, host):
        """The launcher ended with status 0 without answering, after giving
        up its single-instance lock, and the installer ran with the right
        command line and none of the launcher's descriptors."""
        call = host.send("launcher_update_install")
        self.assertIsNone(host.answer_or_end(call))
        self.assertEqual(host.proc.returncode, 0)
        self.assertIn("host://release-single-instance", [e["event"] for e in host.events])
        program, args, fds, rest = self.installer_record(host)
        forwarded = [*settings_for(self.standin, self.platform), *self.host_args()]
        self.assertEqual(args, ["/P", "/UPDATE", "/R", "/ARGS", *forwarded])
        folders = [p for p in host.folder_of("temp").iterdir() if p.name.startswith("qv-game-update-")]
        self.assertEqual(len(folders), 1)
        if rest is not None:
            # The installer reads its raw line: its switches bare, and each
            # forwarded argument that holds "/" in quotes, so none ends /ARGS
            # as a switch of the installer's own; the others (no blank, no
            # quote) bare.
            self.assertFalse(any(c in a for a in forwarded for c in ' "'), forwarded)
            self.assertEqual(rest, "/P /UPDATE /R /ARGS " + " ".join(f'"{a}"' if "/" in a else a for a in forwarded))
        if fds is not None:
            self.assertEqual([fds.get(n) for n in ("0", "1", "2")], ["/dev/null"] * 3)
            for target in fds.values():  # beside those only the script itself, as its interpreter reads it
                self.assertTrue(target == "/dev/null" or target.endswith("/QV-GAME-setup"), fds)
        if program is not None:
            self.assertEqual(self.platform.local_path(program).parent, folders[0])
        if self.platform.shows_modes:
            self.assertEqual(folders[0].stat().st_mode & 0o777, 0o700)
        return call

    def assert_refused(self, host, failure, exact=True):
        error = host.error("launcher_update_install")
        if exact:
            self.assertEqual(error, failure)
        else:
            self.assertTrue(error.startswith(failure) and len(error) > len(failure), error)
        self.assertNotIn("host://release-single-instance", [e["event"] for e in host.events],
                         "the single-instance lock stays with the running launcher")
        # Still running, nothing started and nothing left behind.
        self.assertEqual(host.ok("app_version"), BUILD_VERSION)
        self.assertEqual(self.tmp_entries(host), [])
        self.assertFalse(self.record_file(host).exists())

    # --- the check -------------------------------------------------------

    def test_check_offers_a_newer_release_with_its_own_request(self):
        host = self.host()
        answer = host.ok("launcher_update_check")
        self.assertEqual(answer, {"current": BUILD_VERSION, "notes": "แก้ไขข้อผิดพลาดเล็กน้อย", "version": OFFERED_VERSION})
        self.assertEqual(list(answer), ["current", "notes", "version"])
        [request] = self.standin.requests(MANIFEST_PATH)
        self.assertEqual(request["query"], "v=" + BUILD_VERSION)
        self.assertEqual(request["headers"]["accept"], "application/json")
        self.assertTrue(request["headers"]["user-agent"].startswith("QV-GAME-updater/"), request["headers"])

    def test_check_answers_by_the_manifest(self):
        url = "{base}" + PACKAGE_PATH + "x"
        pair = {"url": url, "signature": "c2ln"}
        missing_platforms = ("none of the platforms `windows-x86_64-nsis`, `windows-x86_64` was found on the "
                             "response `platforms` object")
        cases = [
            ("same version", {"version": BUILD_VERSION, **pair}, None),
            ("lower version", {"version": "1.0.3", **pair}, None),
            ("pre-release of the running version", {"version": BUILD_VERSION + "-rc.1", **pair}, None),
            ("leading v, no notes", {"version": "v" + OFFERED_VERSION, **pair},
             {"current": BUILD_VERSION, "notes": None, "version": OFFERED_VERSION}),
            ("name for version", {"name": "2.0.0-beta.1", "notes": "n", **pair},
             {"current": BUILD_VERSION, "notes": "n", "version": "2.0.0-beta.1"}),
            ("build part breaks the tie", {"version": BUILD_VERSION + "+7", **pair},
             {"current": BUILD_VERSION, "notes": None, "version": BUILD_VERSION + "+7"}),
            ("only windows-x86_64", {"version": OFFERED_VERSION, "platforms": {"windows-x86_64": pair}},
             {"current": BUILD_VERSION, "notes": None, "version": OFFERED_VERSION}),
            ("bad date", {"version": OFFERED_VERSION, "pub_date": "15/12/2026", **pair},
             "the `pub_date` field of the updater response is not an RFC 3339 date and time"),
            ("no entry for this launcher, even when not newer",
             {"version": "1.0.0", "platforms": {"darwin-aarch64": pair}}, missing_platforms),
            ("no url", {"version": OFFERED_VERSION, "signature": "s"}, "the `url` field was not set on the updater response"),
            ("no signature", {"version": OFFERED_VERSION, "url": url},
             "the `signature` field was not set on the updater response"),
            ("a key twice", '{"version":"%s","version":"%s","url":"%s","signature":"s"}' % (OFFERED_VERSION, later_patch(2), url),
             "the updater response holds a key twice"),
            ("not JSON", "<html>oops</html>", "the updater response is not valid JSON"),
        ]
        host = self.host()
        for name, manifest, want in cases:
            with self.subTest(name):
                self.publish(manifest)
                if isinstance(want, str):
                    self.assertEqual(host.error("launcher_update_check"), want)
                else:
                    self.assertEqual(host.ok("launcher_update_check"), want)

    def test_check_by_status(self):
        host = self.host()
        self.standin.fault(MANIFEST_PATH, status=204, body="", times=1)
        self.assertIsNone(host.ok("launcher_update_check"))
        for status in (404, 500, 301):
            with self.subTest(status=status):
                self.standin.fault(MANIFEST_PATH, status=status, body="no", times=1)
                self.assertEqual(host.error("launcher_update_check"), NO_RELEASE)
        # The client tries a request once more on a new connection when the
        # server closes a kept one before answering, as HTTP clients do: the
        # server closes both.
        self.standin.fault(MANIFEST_PATH, close_before_head=True, times=2)
        self.assertTrue(host.error("launcher_update_check").startswith("could not reach the update endpoint"))
        # A server that never answered leaves a remembered failure, not the
        # generic text.
        self.assertEqual(host.ok("launcher_update_check")["version"], OFFERED_VERSION)

    def test_check_ends_on_a_server_that_accepts_and_never_answers(self):
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(8)  # the system takes the connection; nothing here ever answers it
            name = self.platform.server_name or "127.0.0.1"
            endpoint = f"--updater-endpoint=https://{name}:{listener.getsockname()[1]}/updater.json"
            host = self.start_host([endpoint, STALL_SETTING])
            error = host.error("launcher_update_check")
        self.assertTrue(error.startswith("could not reach the update endpoint: "), error)

    # --- stalls and bodies that never end ----------------------------------

    def test_a_stall_fails_both_calls_with_the_updaters_texts_and_a_retry_runs(self):
        host = self.host()
        stalled = f"nothing arrived for {STALL_LIMIT_MS} ms"
        self.standin.fault(MANIFEST_PATH, stall_before_head=600, times=1)
        self.assertEqual(host.error("launcher_update_check"), "could not reach the update endpoint: " + stalled)
        data, piece = recording_installer(self.platform, pieces=4)
        self.release(data)
        self.standin.fault(PACKAGE_PATH + ".*", stall_after=piece, times=1)
        self.assertEqual(host.error("launcher_update_install"),
                         DOWNLOAD_FAILED + "the update download's answer broke off: " + stalled)
        self.assert_installed(host)

    def test_an_endless_package_fails_the_install_alone(self):
        host = self.host()
        self.assertEqual(host.ok("app_version"), BUILD_VERSION)
        limit_memory(self, host, 256)
        self.release(recording_installer(self.platform))
        self.standin.fault(PACKAGE_PATH + ".*", endless=True, times=1)
        self.assertEqual(host.error("launcher_update_install"),
                         DOWNLOAD_FAILED + "the update package is too large to hold in memory")
        self.assertEqual(host.ok("app_version"), BUILD_VERSION)
        self.assertEqual(self.tmp_entries(host), [])

    # --- the install -----------------------------------------------------

    def test_install_without_a_newer_release_downloads_nothing(self):
        host = self.host()
        self.publish({"version": BUILD_VERSION, "url": "{base}" + PACKAGE_PATH + "x", "signature": "s"})
        self.assertIsNone(host.ok("launcher_update_install"))
        self.standin.fault(MANIFEST_PATH, status=204, body="", times=1)
        self.assertIsNone(host.ok("launcher_update_install"))
        self.assertEqual([r for r in self.standin.requests() if r["path"].startswith(PACKAGE_PATH)], [])

    def test_install_reports_progress_per_piece_and_starts_the_installer(self):
        host = self.host()
        data, piece = recording_installer(self.platform, pieces=4)
        self.release(data)
        self.standin.fault(PACKAGE_PATH + ".*", piece_size=piece, piece_pause=0.2)
        self.assert_installed(host)
        progress = [e["payload"] for e in host.events if e["event"] == "qv://self-update"]
        self.assertEqual(progress, [25.0, 50.0, 75.0, 100.0])
        self.assertTrue(all(isinstance(p, float) for p in progress))
        [request] = [r for r in self.standin.requests() if r["path"].startswith(PACKAGE_PATH)]
        self.assertEqual(request["headers"]["accept"], "application/octet-stream")

    @skip_where_close_notify_is_unseen
    def test_install_without_a_length_sends_no_progress(self):
        host = self.host()
        self.standin.fault(PACKAGE_PATH + ".*", no_length=True)
        self.assert_installed(host)
        self.assertEqual([e for e in host.events if e["event"] == "qv://self-update"], [])

    def test_install_takes_the_first_platform_name(self):
        host = self.host()
        data = recording_installer(self.platform)
        signature = sign(data, "version:" + OFFERED_VERSION)
        self.publish({"version": OFFERED_VERSION, "platforms": {
            "windows-x86_64": {"url": "{base}" + PACKAGE_PATH + "missing", "signature": signature},
            "windows-x86_64-nsis": {"url": "{base}" + PACKAGE_PATH + "nsis", "signature": signature}}},
            {"nsis": data})
        self.assert_installed(host)

    def test_install_opens_a_zip_without_trusting_its_names(self):
        if self.platform.name != "linux":
            self.skipTest("the zip's stand-in installer is a Linux script")
        host = self.host()
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w") as z:
            z.writestr("readme.txt", "read me first")
            z.writestr(zipfile.ZipInfo("windows/QV-GAME-setup.exe"), b"MZ" + b"\0" * 64)
            z.writestr(zipfile.ZipInfo("../../../escape.sh"), recording_installer(self.platform), zipfile.ZIP_DEFLATED)
        self.release(archive.getvalue())
        self.assert_installed(host)
        names = [p.name for p in host.folder_of("temp").rglob("*")]
        self.assertEqual(sorted(n for n in names if not n.startswith("qv-game-update-")), ["QV-GAME-setup"])
        self.assertFalse(any(p.name == "escape.sh" for p in self.folder.rglob("*")))

    def test_install_refuses_packages_that_fail_their_check(self):
        data = recording_installer(self.platform)
        other_key, _ = make_key(self.folder)
        mismatch = (f"The update was signed for version {later_patch(2)} "
                    f"but the update endpoint announced version {OFFERED_VERSION}. "
                    "The endpoint response may have been tampered with to force installing a different release.")
        cases = [
            ("altered after signing", dict(served=data + b"\n# extra\n"),
             DOWNLOAD_FAILED + "the signature does not match the file"),
            ("another key", dict(secret_key=other_key), DOWNLOAD_FAILED + "the signature was made with another key"),
            ("signed for another version", dict(signed_for=later_patch(2)), DOWNLOAD_FAILED + mismatch),
        ]
        host = self.host()
        for name, how, failure in cases:
            with self.subTest(name):
                self.release(data, **how)
                self.assert_refused(host, failure)

    def test_install_failures_after_the_check(self):
        host = self.host()
        refused = INSTALL_FAILED + "invalid updater binary format"
        cases = [
            ("neither program nor archive", b"<html>not a package</html>", refused),
            ("zip without an installer", "zip", refused),
        ]
        if self.platform.name == "linux":
            cases += [
                ("a Windows program", b"MZ\x90\x00 a Windows installer", refused),
                ("Windows Installer package", b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 msi", refused),
                ("cannot be started", b"#!/nonexistent/interpreter\n", INSTALL_FAILED + "No such file or directory"),
            ]
        else:
            # The system's text for a file that is no program; only its start is ours.
            cases += [("cannot be started", b"MZ\x90\x00 not a program", INSTALL_FAILED)]
        for name, data, failure in cases:
            with self.subTest(name):
                if data == "zip":
                    archive = io.BytesIO()
                    with zipfile.ZipFile(archive, "w") as z:
                        z.writestr("readme.txt", "no installer here")
                        if self.platform.name == "linux":  # a Windows program is none here
                            z.writestr("setup.exe", b"MZ" + b"\0" * 64)
                    data = archive.getvalue()
                self.release(data)
                self.assert_refused(host, failure, exact=failure != INSTALL_FAILED)
        self.publish({"version": OFFERED_VERSION, "url": "{base}" + PACKAGE_PATH + "nowhere", "signature": "c2ln"})
        self.assert_refused(host, DOWNLOAD_FAILED + "`Download request failed with status: 404 Not Found`")
        self.release(recording_installer(self.platform, pieces=4)[0])
        # Without a length only the missing close_notify tells, not left to the signature.
        for cut in (dict(cut_after=300), dict(cut_after=300, no_length=True)):
            with self.subTest(**cut):
                self.standin.fault(PACKAGE_PATH + ".*", times=1, **cut)
                failure = host.error("launcher_update_install")
                self.assertTrue(failure.startswith(DOWNLOAD_FAILED + "the update download's answer broke off"), failure)

    def test_a_windows_installer_package_goes_to_the_system_msiexec(self):
        if self.platform.name == "linux":
            self.skipTest("only Windows starts Windows Installer packages")
        # The prefix's own msiexec.exe becomes the recorder, run as a native
        # program in the place of Wine's built-in one.
        env = self.platform.recording_env("windows/system32/msiexec.exe")
        host = QvHost.for_standin(self.folder, self.standin, self.host_args(), self.platform, env=env)
        self._hosts.append(host)
        self.release(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 a Windows Installer package")
        self.assertIsNone(host.answer_or_end(host.send("launcher_update_install")))
        self.assertEqual(host.proc.returncode, 0)
        program, args, _, rest = self.installer_record(host)
        self.assertEqual(program.lower(), "c:\\windows\\system32\\msiexec.exe")
        folders = [p for p in host.folder_of("temp").iterdir() if p.name.startswith("qv-game-update-")]
        self.assertEqual([self.platform.local_path(args[1]).parent], folders)
        self.assertTrue(args[1].endswith(".msi"), args)  # msiexec tells a package by its ending
        # msiexec reads its raw line: switches bare, the launcher's arguments
        # (by the C runtime's rule, as the launcher reads them again) inside
        # the one quoted property.
        forwarded = [*settings_for(self.standin, self.platform), *self.host_args()]
        self.assertFalse(any(c in a for a in [args[1], *forwarded] for c in ' "'), (args, forwarded))
        self.assertEqual(rest, f"/i {args[1]} /passive /promptrestart AUTOLAUNCHAPP=True "
                               f'LAUNCHAPPARGS="{" ".join(forwarded)}"')


if __name__ == "__main__":
    unittest.main()
