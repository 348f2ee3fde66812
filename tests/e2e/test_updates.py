"""Update checks of the real program: the default build (no updater settings) and a variant built
with a loopback update service compiled in (see update_variant.py)."""
import base64
import errno
import fcntl
import http.server
import json
import os
import shutil
import signal
import socketserver
import stat
import threading
import time
import unittest

import harness
import update_variant
from harness import DesktopTestCase, wait_for

FIXTURES = update_variant.FIXTURES
BUILD_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(harness.KESTRO_BIN)))
OLD_PROGRAM = b"old program\n"


def unnamed_files_supported(folder):
    """Whether files can be created without a name in this folder (O_TMPFILE)."""
    try:
        os.close(os.open(folder, os.O_TMPFILE | os.O_RDWR, 0o600))
        return True
    except OSError as e:
        if e.errno in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
            return False
        raise


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


class UpdateService:
    """The loopback update service: canned answers by path, and every path asked for."""

    def __init__(self, port):
        self.routes = {}
        self.paths = []
        # Paths whose body never ends: a slow package, with what was sent and whether the client
        # went away.
        self.trickles = set()
        self.trickled = 0
        self.hung_up = threading.Event()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                service.paths.append(self.path)
                if self.path in service.trickles:
                    service.trickle(self)
                    return
                status, body = service.routes.get(self.path, (404, b"not found"))
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        socketserver.TCPServer.allow_reuse_address = True
        self.server = wait_for(lambda: self._bind(Handler, port), timeout=60,
                               message=f"port {port} free for the update service")
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def trickle(self, handler, chunk=64 * 1024, interval=0.02):
        handler.send_response(200)
        handler.send_header("Content-Length", str(512 * 1024 * 1024))
        handler.end_headers()
        try:
            while True:
                handler.wfile.write(b"\0" * chunk)
                handler.wfile.flush()
                self.trickled += chunk
                time.sleep(interval)
        except OSError:
            self.hung_up.set()

    @staticmethod
    def _bind(handler, port):
        try:
            return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        except OSError:
            return None

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class PageCalls:
    """Page calls through the sample page's test hook, started without waiting for them."""

    def __init__(self, case):
        self.case = case
        self.count = 0

    def start(self, expression):
        self.count += 1
        ident = f"call{self.count}-{time.monotonic_ns()}"
        self.case.server.act({"eval": expression, "id": ident})
        return ident

    def result(self, ident):
        return next((r for r in self.case.server.reports("eval") if r.get("id") == ident), None)


class UpdateDialogs:
    def dialog(self, title, timeout=20):
        return wait_for(lambda: self.windows(title, visible_only=True), timeout=timeout,
                        message=f"the dialog {title!r}")[0]

    def answer(self, title, key):
        window = self.dialog(title)
        # Separate commands: a chained "windowfocus ... key" can leave the key held down.
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", key)
        wait_for(lambda: not self.windows(title, visible_only=True), timeout=10,
                 message=f"{title!r} dismissed")

    def require_bridge(self, program):
        program.wait_line("Kestro main page loaded: ")
        loaded = wait_for(lambda: self.server.reports("loaded"), message="page report")
        self.assertTrue(loaded[0].get("hasBridge"), "the page has no bridge (window.kestroDesktop)")

    def sentinel(self):
        """A harmless call through the page bridge, answered after what the page asked before."""
        answer = self.page_eval('window.kestroDesktop.event.emit("e2e-sentinel", 1)'
                                '.then(function () { return "sentinel"; })')
        self.assertEqual(answer, {**answer, "ok": True, "value": "sentinel"})

    def wait_past_startup_check(self, launched):
        """Sleeps past when a build that updates itself runs its first check: 5 s after it has
        started, which takes up to a few seconds more. Nothing the test could send marks that
        moment."""
        time.sleep(max(0.0, launched + harness.scaled(5 + 3) - time.monotonic()))

    def check_from_page(self, dialog_title):
        """Starts the page's check_for_updates call, waits for its dialog and checks that the call
        waits for it."""
        call = self.calls.start('window.kestroDesktop.core.invoke("check_for_updates")')

        def dialog_or_answer():
            return self.windows(dialog_title, visible_only=True) or self.calls.result(call)
        wait_for(dialog_or_answer, timeout=20, message=f"the dialog {dialog_title!r}")
        # The dialog is mapped at once; an answer would still be on its way through the page and
        # the server's log, by the path the sentinel's answer takes after it.
        self.sentinel()
        early = self.calls.result(call)
        self.assertIsNone(early, f"the call must wait for the dialog: {early}")
        return call


class DefaultBuildTest(UpdateDialogs, DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.calls = PageCalls(self)

    def test_page_check_shows_not_configured_and_resolves_after_dismissal(self):
        launched = time.monotonic()
        program = self.launch()
        self.require_bridge(program)
        call = self.check_from_page("Kestro Updates")
        self.answer("Kestro Updates", "Return")
        result = wait_for(lambda: self.calls.result(call), message="the page call's answer")
        self.assertEqual(result, {**result, "ok": True, "value": None})
        self.wait_past_startup_check(launched)  # none runs in this build
        self.assertNotIn("update", program.stdout().lower())
        self.assertEqual(program.stderr(), "")


# The runtime's worker threads: max(2, cores).
WORKERS = max(2, os.cpu_count() or 1)

# Runs in the page: how long one event emit takes to be answered, in milliseconds.
TIMED_EMIT = """(async function () {
  var t0 = performance.now();
  await window.kestroDesktop.event.emit("e2e-ping", 1);
  return performance.now() - t0;
})()"""


class OneCheckAtATimeTest(UpdateDialogs, DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.calls = PageCalls(self)

    def test_a_call_from_every_worker_shares_one_dialog_and_events_still_answer(self):
        program = self.launch()
        self.require_bridge(program)
        calls = [self.check_from_page("Kestro Updates")]
        calls += [self.calls.start('window.kestroDesktop.core.invoke("check_for_updates")')
                  for _ in range(WORKERS - 1)]
        # Asked after the calls: a second dialog, were there to be one, would come before this.
        took = self.page_eval(TIMED_EMIT, timeout=10)
        self.assertTrue(took["ok"], took)
        self.assertLess(took["value"], harness.scaled(1000),
                        "a page event waited for the open dialog")
        self.assertEqual(len(self.windows("Kestro Updates", visible_only=True)), 1)
        self.assertEqual([self.calls.result(c) for c in calls], [None] * WORKERS,
                         "a call ended before the check")

        self.answer("Kestro Updates", "Return")
        results = wait_for(lambda: all(self.calls.result(c) for c in calls) and
                           [self.calls.result(c) for c in calls], message="every call's answer")
        for result in results:
            self.assertEqual(result, {**result, "ok": True, "value": None})
        self.sentinel()
        self.assertFalse(self.windows("Kestro Updates", visible_only=True))
        self.assertEqual(program.stderr(), "")


@unittest.skipUnless(shutil.which("cmake"), "cmake is needed to build the update variant")
class UntrustedEndpointVariantTest(UpdateDialogs, DesktopTestCase):
    """A build whose only endpoint is plain http to another host: the updater would refuse it, so
    the build does not update itself at all."""

    @classmethod
    def setUpClass(cls):
        cls.binary = update_variant.build(BUILD_ROOT, update_variant.UNTRUSTED)

    def setUp(self):
        super().setUp()
        self.calls = PageCalls(self)

    def test_shows_not_configured_and_never_checks(self):
        saved = harness.KESTRO_BIN
        harness.KESTRO_BIN = self.binary
        launched = time.monotonic()
        try:
            program = self.launch()
        finally:
            harness.KESTRO_BIN = saved
        self.require_bridge(program)
        call = self.check_from_page("Kestro Updates")
        self.assertFalse(self.windows("Updates Not Available"))
        self.answer("Kestro Updates", "Return")
        result = wait_for(lambda: self.calls.result(call), message="the page call's answer")
        self.assertEqual(result, {**result, "ok": True, "value": None})
        self.wait_past_startup_check(launched)  # none runs in this build
        self.assertNotIn("update", program.stdout().lower())
        self.assertEqual(program.stderr(), "")


@unittest.skipUnless(shutil.which("cmake"), "cmake is needed to build the update variant")
class UpdateVariantTest(UpdateDialogs, DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        cls.binary = update_variant.build(BUILD_ROOT)

    def setUp(self):
        # The port and the install path are compiled in: one run at a time on this machine.
        self.lock = open("/tmp/kestro-e2e-update.lock", "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        self.addCleanup(self.lock.close)
        super().setUp()
        self.calls = PageCalls(self)
        shutil.rmtree(update_variant.INSTALL_DIR, ignore_errors=True)
        os.makedirs(update_variant.INSTALL_DIR)
        self.addCleanup(shutil.rmtree, update_variant.INSTALL_DIR, True)
        with open(update_variant.INSTALL_PATH, "wb") as f:
            f.write(OLD_PROGRAM)
        self.manifest_path = None

    def launch_variant(self):
        saved = harness.KESTRO_BIN
        harness.KESTRO_BIN = self.binary
        try:
            return self.launch()
        finally:
            harness.KESTRO_BIN = saved

    def serve(self, version, package=None, package_status=200):
        service = UpdateService(update_variant.UPDATE_PORT)
        self.addCleanup(service.stop)
        arch = os.uname().machine
        self.manifest_path = f"/linux/{arch}/0.5.0/latest.json"
        package_url = f"http://127.0.0.1:{update_variant.UPDATE_PORT}/kestro-{version}.bin"
        signature = base64.b64encode(fixture("package.bin.minisig")).decode()
        manifest = {"version": version, "notes": "", "pub_date": "2024-05-01T10:00:00Z",
                    "platforms": {f"linux-{arch}": {"url": package_url, "signature": signature}}}
        service.routes[self.manifest_path] = (200, json.dumps(manifest).encode())
        if package is not None:
            service.routes[f"/kestro-{version}.bin"] = (package_status, package)
        self.package_path = f"/kestro-{version}.bin"
        return service

    def installed(self):
        with open(update_variant.INSTALL_PATH, "rb") as f:
            return f.read()

    @staticmethod
    def leftovers():
        """What the install folder holds besides the program and its install lock."""
        return sorted(set(os.listdir(update_variant.INSTALL_DIR)) -
                      {"kestro", ".kestro.install-lock"})

    @staticmethod
    def held_in_install_dir(program):
        """The files in the install folder that the program holds open, named or not."""
        fds = f"/proc/{program.proc.pid}/fd"
        held = []
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if target.startswith(update_variant.INSTALL_DIR + "/"):
                held.append(target)
        return held

    def start_slow_download(self, service):
        program = self.launch_variant()
        self.answer("Update Available", "Return")
        wait_for(lambda: service.trickled >= 4 << 20, timeout=30,
                 message="the package download under way")
        held = self.held_in_install_dir(program)
        self.assertEqual(len(held), 1, f"the package file being written: {held}")
        if unnamed_files_supported(update_variant.INSTALL_DIR):
            self.assertEqual(self.leftovers(), [], "the package has a name before it is installed")
        return program

    def quit_during_a_slow_download(self, quit):
        service = self.serve("0.6.0")
        service.trickles.add(self.package_path)
        program = self.start_slow_download(service)
        quit(program)
        status = program.wait(timeout=20)
        self.assertTrue(service.hung_up.wait(10), "the download went on after the program quit")
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(self.installed(), OLD_PROGRAM)
        return status

    def test_quit_from_the_menu_stops_the_download_and_leaves_no_package_file(self):
        status = self.quit_during_a_slow_download(lambda p: self.key_to("Kestro", "ctrl+q"))
        self.assertEqual(status, 0)

    def test_sigterm_quits_like_the_menu(self):
        status = self.quit_during_a_slow_download(lambda p: p.proc.send_signal(signal.SIGTERM))
        self.assertEqual(status, 0)

    def test_sigint_quits_like_the_menu(self):
        status = self.quit_during_a_slow_download(lambda p: p.proc.send_signal(signal.SIGINT))
        self.assertEqual(status, 0)

    def test_a_killed_download_leaves_nothing_once_the_next_one_starts(self):
        service = self.serve("0.6.0")
        service.trickles.add(self.package_path)
        program = self.start_slow_download(service)
        program.proc.kill()
        program.wait()
        if unnamed_files_supported(update_variant.INSTALL_DIR):
            self.assertEqual(self.leftovers(), [])
            # What a killed download leaves where the package needs a name.
            with open(os.path.join(update_variant.INSTALL_DIR, ".kestro.new-abc123"), "wb") as f:
                f.write(b"\0" * 4096)
        self.assertEqual(len(self.leftovers()), 1)
        self.assertTrue(service.hung_up.wait(10))
        service.trickled = 0
        program = self.start_slow_download(service)
        self.assertEqual(self.leftovers(), [], "an earlier run's package file remains")
        program.proc.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(timeout=20), 0)
        self.assertEqual(self.leftovers(), [])

    def test_no_newer_release(self):
        service = self.serve("0.5.0")
        program = self.launch_variant()
        program.wait_line("No updates available")
        self.assertIn("Running startup update check...", program.lines())
        self.assertEqual(service.paths, [self.manifest_path])
        self.require_bridge(program)
        call = self.check_from_page("No Updates Available")
        self.answer("No Updates Available", "Return")
        wait_for(lambda: self.calls.result(call), message="the page call's answer")
        self.assertEqual(service.paths, [self.manifest_path] * 2)

    def test_unreachable_service(self):
        program = self.launch_variant()
        program.wait_line("Silent update check failed: ")
        line = next(l for l in program.lines() if l.startswith("Silent update check failed: "))
        self.assertIn("127.0.0.1", line)
        self.require_bridge(program)
        call = self.check_from_page("Update Check Failed")
        self.answer("Update Check Failed", "Return")
        wait_for(lambda: self.calls.result(call), message="the page call's answer")

    def test_accepted_update_is_installed_whole(self):
        package = fixture("package.bin")
        service = self.serve("0.6.0", package)
        program = self.launch_variant()
        program.wait_line("Update available: 0.6.0")
        self.answer("Update Available", "Return")
        program.wait_line("Update download finished")
        wait_for(lambda: self.installed() == package, message="the package installed")
        mode = os.stat(update_variant.INSTALL_PATH).st_mode
        self.assertEqual(stat.S_IMODE(mode), 0o755)
        self.assertEqual(service.paths, [self.manifest_path, self.package_path])
        self.assertTrue(program.alive(), "the running program carries on")
        self.assertEqual(sorted(os.listdir(update_variant.INSTALL_DIR)),
                         [".kestro.install-lock", "kestro"])

    def accept_from_page(self, program):
        """Declines the startup offer, then accepts the page's: its call ends with the install."""
        self.answer("Update Available", "Escape")
        self.require_bridge(program)
        call = self.check_from_page("Update Available")
        self.answer("Update Available", "Return")
        result = wait_for(lambda: self.calls.result(call), message="the page call's answer")
        self.assertEqual(result, {**result, "ok": True, "value": None})

    def test_tampered_package_is_not_installed(self):
        self.serve("0.6.0", fixture("package.bin") + b"#")
        program = self.launch_variant()
        self.accept_from_page(program)
        self.assertIn("Update download finished", program.lines())
        self.assertEqual(self.installed(), OLD_PROGRAM)
        self.assertEqual(os.listdir(update_variant.INSTALL_DIR), ["kestro"])
        self.assertFalse(self.windows("Update Check Failed"))

    def test_missing_package_prints_nothing(self):
        service = self.serve("0.6.0", b"gone", package_status=404)
        program = self.launch_variant()
        self.accept_from_page(program)
        self.assertIn(self.package_path, service.paths)
        self.assertNotIn("Update download finished", program.stdout())
        self.assertEqual(self.installed(), OLD_PROGRAM)
        self.assertFalse(self.windows("Update Check Failed"))

    def test_declined_offer_downloads_nothing_and_page_call_waits_for_install(self):
        package = fixture("package.bin")
        service = self.serve("0.6.0", package)
        program = self.launch_variant()
        self.answer("Update Available", "Escape")
        # The same release is offered again by the next check, whose request follows any the
        # declined offer made; the page's call ends only once the accepted update is installed.
        self.require_bridge(program)
        call = self.check_from_page("Update Available")
        self.assertEqual(service.paths, [self.manifest_path] * 2)
        self.assertNotIn("Update download finished", program.stdout())
        self.assertEqual(self.installed(), OLD_PROGRAM)
        self.answer("Update Available", "Return")
        result = wait_for(lambda: self.calls.result(call), message="the page call's answer")
        self.assertEqual(result["value"], None)
        self.assertEqual(self.installed(), package)


if __name__ == "__main__":
    unittest.main()
