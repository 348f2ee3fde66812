"""A dashboard that cannot be reached, or answers with no page: "main" and the search window show a
readable page that says why, print no load line for it but one line on standard error, and load
the dashboard by themselves once it answers."""
import http.server
import os
import socket
import subprocess
import threading
import time
import unittest

from harness import DEV_ORIGIN, DashboardServer, DesktopTestCase, wait_for
from test_quick_search import SEARCH, QuickSearchCase

LOADED = "Kestro main page loaded: "
FAILED = 'The page of window "main" could not be loaded: '
FOREIGN = "http://127.0.0.1:3411/elsewhere"
# Shortens the wait for an answer from a minute (the shell reads it for the tests only).
ANSWER_SECONDS = {"KESTRO_TEST_ANSWER_SECONDS": "3"}
# Actions taken by "main" go back to the queue until the search page takes them.
IN_SEARCH = """(function inSearch(expr, id) {
  if (location.pathname.indexOf('/desktop/search') !== 0) {
    var again = '(' + inSearch + ')(' + JSON.stringify(expr) + ', ' + JSON.stringify(id) + ')';
    fetch('/__action', {method: 'POST', body: JSON.stringify({eval: again, id: id})});
    return new Promise(function () {});
  }
  return (0, eval)(expr);
})(%s, %s)"""


def distinct_colours(env, window, width, height):
    """How many colours the bottom width x height of the window shows (its web view)."""
    shot = subprocess.run(["import", "-window", window, "png:-"], env=env, capture_output=True,
                          timeout=30, check=True).stdout
    out = subprocess.run(["convert", "png:-", "-gravity", "south", "-crop",
                          f"{width}x{height}+0+0", "+repage", "-format", "%k", "info:"],
                         input=shot, capture_output=True, timeout=30, check=True).stdout
    return int(out.decode().strip())


def failure_lines(program, start=FAILED):
    return [line for line in program.stderr().splitlines() if line.startswith(start)]


class RefusingPort:
    """Takes connections on the dashboard's port and closes them unanswered, noting when."""

    def __init__(self, port=3410):
        self.sock = socket.create_server(("127.0.0.1", port))
        self.times = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            conn.close()

    def tries(self):
        """Connections more than a second apart: one load may open more than one."""
        starts = []
        for t in list(self.times):
            if not starts or t - starts[-1] > 1.0:
                starts.append(t)
        return starts

    def close(self):
        # Closing alone leaves a blocked accept() holding the port; shutting it down wakes it.
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join(timeout=5)


def send(handler, status, headers=(), body=b""):
    handler.send_response(status)
    for name, value in headers:
        handler.send_header(name, value)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


PAGE = ("<!doctype html><title>Not the workspace</title>"
        "<body style='background:#222;color:#eee'><h1>Not the workspace</h1>").encode()


def no_content(handler, _):
    send(handler, 204)


def octet_stream(handler, _):
    send(handler, 200, [("Content-Type", "application/octet-stream")], b"\x00\x01binary")


def attachment(handler, _):
    send(handler, 200, [("Content-Type", "text/csv"),
                        ("Content-Disposition", 'attachment; filename="report.csv"')], b"a,b\n")


def away(handler, _):
    send(handler, 302, [("Location", FOREIGN)])


def restarting(handler, _):
    send(handler, 503, [("Content-Type", "text/html"), ("Retry-After", "5")], PAGE)


def silent(handler, released):
    released.wait()
    handler.close_connection = True


def page(handler, _):
    send(handler, 200, [("Content-Type", "text/html")], PAGE)


class OddServer:
    """Answers every request on a port one odd way, or holds it unanswered until closed."""

    def __init__(self, answer, port=3410):
        released = self.released = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                answer(self, released)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()


class RouteFlapper:
    """Adds and removes a route every `period` seconds: a network that stays up but keeps
    reporting changes, as a laptop's does while interfaces come and go."""

    ROUTE = ["10.77.0.0/16", "dev", "lo"]

    def __init__(self, period=0.5):
        self.period = period
        self.changes = 0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        verb = "add"
        while not self.stopped.wait(self.period):
            if subprocess.run(["ip", "route", verb, *self.ROUTE], capture_output=True,
                              timeout=15).returncode == 0:
                self.changes += 1
            verb = "del" if verb == "add" else "add"

    def stop(self):
        self.stopped.set()
        self.thread.join(timeout=15)
        subprocess.run(["ip", "route", "del", *self.ROUTE], capture_output=True, timeout=15)


class UnreachableCase(DesktopTestCase):
    serve_dashboard = False
    # Tall enough for all of "main": what lies off the screen is not drawn.
    screen = "1280x1024x24"

    def main_web_view_colours(self):
        window = self.windows("Kestro", visible_only=True)[0]
        return distinct_colours(self.env, window, 1200, 780)

    def wait_error_page(self, program, line):
        """The window's own page, drawn, and `line` on standard error."""
        wait_for(lambda: line in failure_lines(program), timeout=30,
                 message=f"{line!r} on stderr\nstderr:\n{program.stderr()}")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        # WebKit's own page is dark text on the see-through window: one colour on this display,
        # as is a window with no page at all.
        wait_for(lambda: self.main_web_view_colours() > 1, message="a page drawn in main")
        self.assertNotIn(LOADED, program.stdout())
        self.assertTrue(program.alive())

    def assert_loaded_once_with_the_page_api(self, program, server, location=DEV_ORIGIN + "/"):
        program.wait_line(LOADED)
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertEqual(shown, {**shown, "ok": True, "value": None})
        loaded = wait_for(lambda: server.reports("loaded"), message="the page's load report")
        self.assertEqual([(r["location"], r["hasBridge"]) for r in loaded], [(location, True)])
        # The error pages loaded before it, each time the window tried: none printed a line.
        self.assertEqual(sum(1 for line in program.lines() if line.startswith(LOADED)), 1)

    def add_default_route(self):
        """A default route is what the network monitor takes for a network."""
        added = subprocess.run(["ip", "route", "add", "default", "dev", "lo"], capture_output=True,
                               text=True, timeout=15)
        if added.returncode != 0:
            self.skipTest(f"this machine gives the test no network of its own: {added.stderr}")
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default", "dev", "lo"],
                        capture_output=True, timeout=15)


class UnreachableMainTest(UnreachableCase):
    def test_shows_why_then_the_dashboard_once_it_answers(self):
        program = self.launch()
        self.wait_error_page(program, FAILED + "http://127.0.0.1:3410/ (Could not connect to "
                             "127.0.0.1: Connection refused)")

        self.server = self.start_dashboard()
        # The first tries come within seconds; nobody clicks anything.
        program.wait_line(LOADED, timeout=30)
        self.assert_loaded_once_with_the_page_api(program, self.server)
        # One line for each time the window showed its page, and nothing else.
        lines = program.stderr().splitlines()
        self.assertEqual(failure_lines(program), lines)
        self.assertTrue(all(line.endswith("Connection refused)") for line in lines), lines)

    def between_two_tries(self):
        """The error page in "main" right after an automatic try, and the dashboard up: the
        program and when the next timed try is due."""
        port = RefusingPort()
        self.addCleanup(port.close)
        program = self.launch()
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        wait_for(lambda: self.main_web_view_colours() > 1, message="a page drawn in main")
        # Right after the third automatic try the next one is sixteen seconds away: time enough
        # for a busy machine to start the dashboard and act.
        wait_for(lambda: len(port.tries()) >= 4, timeout=40, message="three automatic tries")
        next_try = port.tries()[3] + 16.0
        port.close()
        self.server = self.start_dashboard()
        self.assertNotIn(LOADED, program.stdout())
        return program, next_try

    def assert_asked_before(self, program, path, next_try):
        """The dashboard loaded, and its server was asked for `path` before the timed try: the
        clock of the machine, not scaled."""
        program.wait_line(LOADED, timeout=30)
        asked = [r["time"] for r in self.server.requests() if r["path"] == path]
        self.assertTrue(asked, f"no request for {path}")
        # A timer of whole seconds may fire up to a quarter of a second early.
        self.assertLess(asked[0], next_try - 1.0,
                        f"asked {asked[0] - next_try + 16.0:.2f} s after the last try: "
                        "the timed try, not at once")

    def test_try_again_loads_the_address_at_once(self):
        program, next_try = self.between_two_tries()
        self.key_to("Kestro", "Tab")
        self.xdotool("key", "Return")
        self.assert_asked_before(program, "/", next_try)
        self.assert_loaded_once_with_the_page_api(program, self.server)

    def test_a_network_that_comes_back_loads_the_address_at_once(self):
        program, next_try = self.between_two_tries()
        self.add_default_route()
        self.assert_asked_before(program, "/", next_try)
        self.assert_loaded_once_with_the_page_api(program, self.server)

    def test_a_deep_link_on_the_error_page_is_a_load_of_its_own(self):
        program, next_try = self.between_two_tries()
        link = self.launch("kestro-dev://projects/x")
        self.assertEqual(link.wait(timeout=20), 0)
        self.assert_asked_before(program, "/projects/x", next_try)
        self.assert_loaded_once_with_the_page_api(program, self.server,
                                                  DEV_ORIGIN + "/projects/x")

    # Long enough for the back-off to reach a try every half minute.
    flap_seconds = 30

    def test_routes_changing_on_a_network_that_stays_up_leave_the_tries_to_the_back_off(self):
        self.add_default_route()
        port = RefusingPort()
        self.addCleanup(port.close)
        program = self.launch()
        wait_for(port.tries, message="the first load")
        flapper = RouteFlapper()
        self.addCleanup(flapper.stop)
        time.sleep(self.flap_seconds)
        flapper.stop()
        start = port.tries()[0]
        tries = [t - start for t in port.tries() if t - start <= self.flap_seconds]
        self.assertGreater(flapper.changes, self.flap_seconds)
        # 2, 6, 14 and 30 s after the first failure, and one more for a try under way.
        self.assertLessEqual(len(tries) - 1, 5, f"tries at {[round(t, 1) for t in tries]} s")
        self.assertNotIn(LOADED, program.stdout())


class NoPageAtStartTest(UnreachableCase):
    """The start address answers, but with no page to show: without a page of its own the window
    would stay black for good."""

    # name, answer on the dashboard's port, what a second origin answers, the line on stderr
    ROWS = [
        ("no content", no_content, None, "http://127.0.0.1:3410/ (The server sent no page)"),
        ("octet-stream", octet_stream, None,
         "http://127.0.0.1:3410/ (The address is a download, not a page)"),
        ("attachment", attachment, None,
         "http://127.0.0.1:3410/ (The address is a download, not a page)"),
        ("redirect off the workspace, to nothing", away, None,
         FOREIGN + " (The address led outside the workspace)"),
        ("redirect off the workspace, to a page", away, page,
         FOREIGN + " (The address led outside the workspace)"),
        ("restarting", restarting, None,
         "http://127.0.0.1:3410/ (The server is not available right now (HTTP 503))"),
        ("no answer", silent, None, "http://127.0.0.1:3410/ (No answer within 3 seconds)"),
    ]

    def test_each_shows_why_then_the_dashboard_once_it_answers(self):
        for number, (name, answer, foreign, line) in enumerate(self.ROWS):
            with self.subTest(name):
                odd = OddServer(answer)
                self.addCleanup(odd.close)
                if foreign:
                    other = OddServer(foreign, port=3411)
                    self.addCleanup(other.close)
                program = self.launch(env=ANSWER_SECONDS)
                try:
                    self.wait_error_page(program, FAILED + line)
                    odd.close()
                    if foreign:
                        other.close()
                    server = DashboardServer(os.path.join(self.tmp, f"server{number}.log"))
                    self.addCleanup(server.stop)
                    self.server = server
                    program.wait_line(LOADED, timeout=30)
                    self.assert_loaded_once_with_the_page_api(program, server)
                    # Nothing handed to the system on each try, and no file for each either.
                    self.assertEqual(self.opened_urls(), [])
                    self.assertEqual(os.listdir(self.downloads_dir()), [])
                finally:
                    program.stop()
                    if self.server:
                        self.server.stop()
                        self.server = None
                    odd.close()


class RevokedBlobTest(UnreachableCase):
    serve_dashboard = True

    def test_the_window_comes_back_to_the_workspace_by_itself(self):
        program = self.launch()
        program.wait_line(LOADED)
        made = self.page_eval(
            "var u = URL.createObjectURL(new Blob(['<p>gone</p>'], {type: 'text/html'}));"
            "URL.revokeObjectURL(u); setTimeout(function () { location.href = u; }, 0); u")
        blob = made["value"]
        self.assertTrue(blob.startswith("blob:" + DEV_ORIGIN + "/"), made)
        line = FAILED + blob + " (The page could not be shown)"
        wait_for(lambda: line in failure_lines(program), timeout=30,
                 message=f"{line!r} on stderr\nstderr:\n{program.stderr()}")
        # The dead blob is not tried again: the window goes back to the page it showed.
        program.wait_line(LOADED, count=2, timeout=30)
        # The page's report is a request of its own, which the load line does not wait for.
        wait_for(lambda: len(self.server.reports("loaded")) >= 2, message="the second load report")
        self.assertEqual([r["location"] for r in self.server.reports("loaded")],
                         [DEV_ORIGIN + "/"] * 2)
        self.assertEqual(failure_lines(program), program.stderr().splitlines())


class LoadedPageTest(UnreachableCase):
    serve_dashboard = True

    def test_a_download_or_an_empty_answer_leaves_the_page_shown(self):
        program = self.launch()
        program.wait_line(LOADED)
        self.page_eval("window.kestroMark = 'the same page'")
        self.server.act({"click": "download"})
        program.wait_line("Download triggered!", count=2)
        wait_for(lambda: os.listdir(self.downloads_dir()) == ["report.csv"],
                 message="the report downloaded")
        self.page_eval("location.href = '/__empty'")
        wait_for(lambda: [r for r in self.server.requests() if r["path"] == "/__empty"],
                 message="the empty answer asked for")
        self.assertEqual(self.page_eval("window.kestroMark")["value"], "the same page")
        self.assertEqual(program.stderr(), "")
        self.assertEqual(sum(1 for line in program.lines() if line.startswith(LOADED)), 1)


class UnreachableSearchTest(QuickSearchCase):
    def search_page_eval(self, expression, timeout=15.0):
        return self.page_eval(expression, timeout, IN_SEARCH)

    def search_loads(self):
        return [r for r in self.server.reports("loaded")
                if r["location"] == DEV_ORIGIN + "/desktop/search"]

    def test_shows_why_then_the_search_page_once_it_answers(self):
        self.set_search_enabled(True)
        self.server.stop()
        self.press_shortcut()
        wait_for(lambda: self.is_visible(SEARCH), timeout=20, message="search window shown")
        window = self.windows(SEARCH)[0]
        wait_for(lambda: distinct_colours(self.env, window, 720, 450) > 1,
                 message="a page drawn in the search window")
        self.assertIn('The page of window "search" could not be loaded: '
                      f"{DEV_ORIGIN}/desktop/search (", self.program.stderr())

        self.server = self.start_dashboard()
        wait_for(self.search_loads, timeout=30, message="the search page loaded by itself")
        self.assertEqual([r["hasBridge"] for r in self.search_loads()], [True])
        sent = self.search_page_eval("window.kestroDesktop.event.emit('search-check', 1)")
        self.assertTrue(sent["ok"], sent)
        self.assertEqual(sum(1 for line in self.program.lines() if line.startswith(LOADED)), 1)


if __name__ == "__main__":
    unittest.main()
