import os
import time
import unittest

from harness import DEV_ORIGIN, KESTRO_BIN, DesktopTestCase, wait_for

UA = "Mozilla/5.0 (compatible; Kestro Desktop App)"


class StartupTest(DesktopTestCase):
    # Tall enough for "main" with its menubar: nobody here would keep a taller window on screen.
    screen = "1280x1024x24"

    def test_invalid_environment_stops_before_any_window(self):
        program = self.launch(env={"KESTRO_ENV": "Dev"})
        self.assertEqual(program.wait(), 101)
        self.assertEqual(
            program.stderr(),
            'Invalid Kestro desktop workspace configuration: "Unknown KESTRO_ENV; use '
            'development, staging, or production"\n')
        self.assertEqual(self.windows("Kestro"), [])
        self.assertEqual(self.server.requests(), [])

    def test_loads_hidden_then_shows_after_two_seconds(self):
        started = time.monotonic()
        program = self.launch()
        program.wait_line("Kestro main page loaded: ")
        line = next(l for l in program.lines() if l.startswith("Kestro main page loaded: "))
        self.assertRegex(line, r"^Kestro main page loaded: \d+ ms since startup$")
        if time.monotonic() - started < 1.5:
            self.assertFalse(self.is_visible("Kestro"), "main must start hidden")
        wait_for(lambda: self.is_visible("Kestro"), timeout=10, message="main shown")
        self.assertGreaterEqual(time.monotonic() - started, 1.9)
        window = self.windows("Kestro", visible_only=True)[0]
        geometry = self.geometry(window)
        # The web view's 1200x780 with the menubar on top.
        self.assertEqual(geometry["WIDTH"], 1200)
        self.assertGreater(geometry["HEIGHT"], 780)
        # Centred in the screen's work area (no panel here: the whole screen).
        self.assertEqual((geometry["X"], geometry["Y"]), (40, (1024 - geometry["HEIGHT"]) // 2))
        loaded = wait_for(lambda: self.server.reports("loaded"), message="the page's load report")
        self.assertEqual(loaded[0]["location"], DEV_ORIGIN + "/")
        self.assertEqual(loaded[0]["userAgent"], UA)
        self.assertTrue(all(r["user_agent"] == UA for r in self.server.requests()))

    def test_dashboard_gets_the_whole_inner_size_below_the_menubar(self):
        program = self.launch()
        program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), timeout=10, message="main shown")
        inner = self.page_eval("[window.innerWidth, window.innerHeight]")
        self.assertEqual(inner["value"], [1200, 780])
        # The minimum is the web view's too: the menubar comes on top of its 600.
        window = self.windows("Kestro", visible_only=True)[0]
        menubar = self.geometry(window)["HEIGHT"] - 780
        hints = self.window_property(window, "WM_NORMAL_HINTS")
        self.assertIn(f"program specified minimum size: 800 by {600 + menubar}", hints)

    def test_close_request_hides_and_second_launch_shows_again(self):
        program = self.launch()
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        self.key_to("Kestro", "ctrl+w")
        wait_for(lambda: not self.is_visible("Kestro"), message="main hidden")
        time.sleep(0.5)
        self.assertTrue(program.alive())
        second = self.launch()
        self.assertEqual(second.wait(timeout=20), 0)
        wait_for(lambda: self.is_visible("Kestro"), message="main shown by re-open")
        self.assertTrue(program.alive())


class NavigationTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")

    def locations(self):
        return [r["location"] for r in self.server.reports("loaded")]

    def assert_only_the_sentinel_handed_over(self):
        """Hands a URL to the system from the page: once it is there, so would be anything handed
        over before it."""
        sentinel = "https://example.com/sentinel"
        self.hand_over_from_page(sentinel)
        self.assertEqual(self.opened_urls(), [sentinel])

    def test_link_inside_the_workspace_stays_in_the_window(self):
        self.server.act({"click": "inside"})
        wait_for(lambda: DEV_ORIGIN + "/projects/alpha?tab=1#top" in self.locations(),
                 message="navigation inside the workspace")
        self.program.wait_line("Kestro main page loaded: ", count=2)
        self.assert_only_the_sentinel_handed_over()

    def test_links_a_script_clicks_leave_nothing_to_the_system(self):
        # The page's own click() is no person's action: foreign, mail and file links stay unopened
        # (a person's clicks are in test_hostile_navigation).
        for number, link in enumerate(("foreign", "mail", "file"), start=1):
            self.server.act({"click": link})
            wait_for(lambda: len(self.server.reports("clicked")) == number,
                     message=f"{link} link clicked")
        self.assert_only_the_sentinel_handed_over()
        self.assertEqual(self.locations(), [DEV_ORIGIN + "/"])
        self.assertTrue(self.program.alive())

    def test_download_lands_in_the_download_folder(self):
        self.server.act({"click": "download"})
        self.program.wait_line("Download triggered!", count=2)
        path = os.path.join(self.downloads_dir(), "report.csv")
        wait_for(lambda: os.path.exists(path), message="downloaded file")
        with open(path) as f:
            self.assertEqual(f.read(), "id,name\n1,kestro\n")
        self.assertEqual(self.locations(), [DEV_ORIGIN + "/"])


if __name__ == "__main__":
    unittest.main()
