import time
import unittest

from harness import DEV_ORIGIN, DesktopTestCase, scaled, wait_for


class DeepLinkTest(DesktopTestCase):
    def locations(self):
        return [r["location"] for r in self.server.reports("loaded")]

    def test_a_launch_link_opens_main_on_its_page_hidden_until_the_delayed_show(self):
        started = time.monotonic()
        program = self.launch("kestro://settings/profile?tab=a#top")
        program.wait_line("Kestro main page loaded: ")
        if time.monotonic() - started < 1.5:
            self.assertFalse(self.is_visible("Kestro"), "main must start hidden")
        # The page's report is a request of its own, which the load line does not wait for.
        wait_for(self.locations, message="the page's load report")
        self.assertEqual(self.locations(), [DEV_ORIGIN + "/settings/profile?tab=a#top"])
        wait_for(lambda: self.is_visible("Kestro"), timeout=10, message="main shown")
        self.assertGreaterEqual(time.monotonic() - started, 1.9)
        self.assertEqual(self.locations(), [DEV_ORIGIN + "/settings/profile?tab=a#top"])

    def test_a_second_launchs_link_navigates_shows_and_focuses_main(self):
        program = self.launch()
        program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")
        self.key_to("Kestro", "ctrl+w")
        wait_for(lambda: not self.is_visible("Kestro"), message="main hidden")

        started = time.monotonic()
        second = self.launch("kestro-dev://x")
        self.assertEqual(second.wait(timeout=20), 0)
        self.assertLess(time.monotonic() - started, scaled(5.0),
                        "the second launch hands over and exits")

        wait_for(lambda: DEV_ORIGIN + "/x" in self.locations(), message="main on /x")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown by the link")
        main = self.windows("Kestro", visible_only=True)[0]
        wait_for(lambda: self.focused() == main, timeout=5,
                 message="main focused")
        self.assertTrue(program.alive())
        self.assertEqual(len(self.windows("Kestro", visible_only=True)), 1)


if __name__ == "__main__":
    unittest.main()
