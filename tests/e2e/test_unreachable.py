"""A dashboard that cannot be reached: "main" and the search window show a readable page that
says so, print no load line for it, and load the dashboard by themselves once it answers."""
import socket
import subprocess
import threading
import time
import unittest

from harness import DEV_ORIGIN, DesktopTestCase, wait_for
from test_quick_search import SEARCH, QuickSearchCase

LOADED = "Kestro main page loaded: "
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
        self.sock.close()
        self.thread.join(timeout=5)


class UnreachableMainTest(DesktopTestCase):
    serve_dashboard = False
    # Tall enough for all of "main": what lies off the screen is not drawn.
    screen = "1280x1024x24"

    def main_web_view_colours(self):
        window = self.windows("Kestro", visible_only=True)[0]
        return distinct_colours(self.env, window, 1200, 780)

    def assert_loaded_once_with_the_page_api(self, program):
        program.wait_line(LOADED)
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertEqual(shown, {**shown, "ok": True, "value": None})
        loaded = self.server.reports("loaded")
        self.assertEqual([(r["location"], r["hasBridge"]) for r in loaded],
                         [(DEV_ORIGIN + "/", True)])
        # The error pages loaded before it, each time the window tried: none printed a line.
        self.assertEqual(sum(1 for line in program.lines() if line.startswith(LOADED)), 1)

    def test_shows_why_then_the_dashboard_once_it_answers(self):
        program = self.launch()
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        # WebKit's own page is dark text on the see-through window: one colour on this display.
        wait_for(lambda: self.main_web_view_colours() > 1, message="a page drawn in main")
        self.assertNotIn(LOADED, program.stdout())
        self.assertTrue(program.alive())

        self.server = self.start_dashboard()
        # The first tries come within seconds; nobody clicks anything.
        program.wait_line(LOADED, timeout=30)
        self.assert_loaded_once_with_the_page_api(program)
        self.assertEqual(program.stderr(), "")

    def between_two_tries(self):
        """The error page in "main" right after an automatic try, and the dashboard up:
        the program and the time before which only something else than the timer loads it."""
        port = RefusingPort()
        self.addCleanup(port.close)
        program = self.launch()
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        wait_for(lambda: self.main_web_view_colours() > 1, message="a page drawn in main")
        # Right after the second automatic try the next one is eight seconds away: time enough
        # for a busy machine to start the dashboard and press the button.
        wait_for(lambda: len(port.tries()) >= 3, timeout=30, message="two automatic tries")
        next_try = port.tries()[2] + 8.0
        port.close()
        self.server = self.start_dashboard()
        self.assertNotIn(LOADED, program.stdout())
        return program, next_try - 0.1

    def test_try_again_loads_the_address_at_once(self):
        program, before = self.between_two_tries()
        self.key_to("Kestro", "Tab")
        self.xdotool("key", "Return", check=True)
        program.wait_line(LOADED, timeout=max(0.1, before - time.monotonic()))
        self.assert_loaded_once_with_the_page_api(program)

    def test_a_network_that_comes_back_loads_the_address_at_once(self):
        program, before = self.between_two_tries()
        # A default route is what the network monitor takes for a network.
        added = subprocess.run(["ip", "route", "add", "default", "dev", "lo"], capture_output=True,
                               text=True, timeout=15)
        if added.returncode != 0:
            self.skipTest(f"this machine gives the test no network of its own: {added.stderr}")
        program.wait_line(LOADED, timeout=max(0.1, before - time.monotonic()))
        self.assert_loaded_once_with_the_page_api(program)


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

        self.server = self.start_dashboard()
        wait_for(self.search_loads, timeout=30, message="the search page loaded by itself")
        self.assertEqual([r["hasBridge"] for r in self.search_loads()], [True])
        sent = self.search_page_eval("window.kestroDesktop.event.emit('search-check', 1)")
        self.assertTrue(sent["ok"], sent)
        self.assertEqual(sum(1 for line in self.program.lines() if line.startswith(LOADED)), 1)


if __name__ == "__main__":
    unittest.main()
