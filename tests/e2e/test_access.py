"""The page access grant as the dashboard meets it: granted command sets work from the development
origin, everything else is refused with the grant's texts, and the opener's scope and link
interception decide what reaches the system's URL handler."""
import os
import time

from harness import DashboardServer, DesktopTestCase, scaled, wait_for

FOREIGN_ORIGIN = "http://127.0.0.1:3411"
# Handed over by the page after what is checked: once it is there, so would be anything before it.
SENTINEL = "https://example.com/sentinel"


def acl(key):
    return f"Command {key} not allowed by ACL"


class DevelopmentOriginTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")

    def test_granted_sets_answer_and_others_are_refused(self):
        heard = self.page_eval("""new Promise(function (resolve) {
            var k = window.kestroDesktop;
            k.event.listen('access-check', function (e) { resolve(e.payload); })
              .then(function () { return k.event.emit('access-check', {granted: true}); });
          })""")
        self.assertEqual(heard, {**heard, "ok": True, "value": {"granted": True}})

        joined = self.page_eval(
            "window.kestroDesktop.core.invoke('plugin:path|join', {paths: ['/a', 'b', '../c']})")
        self.assertEqual(joined["value"], "/a/c")
        maximized = self.page_eval(
            "window.kestroDesktop.core.invoke('plugin:window|is_maximized')")
        self.assertEqual(maximized, {**maximized, "ok": True, "value": False})

        for key in ("plugin:window|show", "plugin:dialog|open", "plugin:process|exit",
                    "plugin:event|Emit", "plugin:core:window|close"):
            refused = self.page_eval(f"window.kestroDesktop.core.invoke({key!r}, {{}})")
            self.assertEqual(refused, {**refused, "ok": False, "error": acl(key)}, key)
        self.assertTrue(self.program.alive())
        self.assertTrue(self.is_visible("Kestro"), "a refused command changed the window")
        self.assertNotIn("ACL", self.program.stdout() + self.program.stderr())

    def test_the_opener_hands_only_urls_in_its_scope_to_the_system(self):
        refused = self.page_eval("window.kestroDesktop.opener.openUrl('file:///etc/hostname')")
        self.assertEqual(refused, {**refused, "ok": False,
                                   "error": "Not allowed to open url file:///etc/hostname"})
        capitals = self.page_eval("window.kestroDesktop.opener.openUrl('HTTPS://example.com/')")
        self.assertEqual(capitals["error"], "Not allowed to open url HTTPS://example.com/")

        opened = self.page_eval("window.kestroDesktop.opener.openUrl('https://example.com/x?y#z')")
        self.assertEqual(opened, {**opened, "ok": True, "value": None})
        wait_for(lambda: "https://example.com/x?y#z" in self.opened_urls(),
                 message="the URL at the system's handler")
        self.hand_over_from_page(SENTINEL)
        self.assertEqual(self.opened_urls(), ["https://example.com/x?y#z", SENTINEL])

    def test_a_new_window_link_is_taken_by_the_opener_script(self):
        watch = """window.addEventListener('click', function (e) {
            window.lastClickPrevented = e.defaultPrevented;
          }); true"""
        self.assertTrue(self.page_eval(watch)["value"])
        self.server.act({"click": "blank"})
        wait_for(lambda: "https://example.com/blank?from=link#top" in self.opened_urls(),
                 message="the link at the system's handler")
        state = self.page_eval("[window.lastClickPrevented, location.href]")
        # The script cancelled the click itself; the page stayed where it was.
        self.assertEqual(state["value"], [True, "http://127.0.0.1:3410/"])

        # A click the page cancels is the page's own business.
        self.page_eval("""document.getElementById('blank').addEventListener('click',
            function (e) { e.preventDefault(); }); true""")
        self.server.act({"click": "blank"})
        wait_for(lambda: self.server.reports("clicked")[1:], message="second click")
        self.hand_over_from_page(SENTINEL)
        self.assertEqual(self.opened_urls(), ["https://example.com/blank?from=link#top", SENTINEL])

    def test_plugin_apis_are_in_place(self):
        names = self.page_eval("Object.keys(window.kestroDesktop).sort()")
        self.assertEqual(names["value"], ["core", "deepLink", "dialog", "event", "fs",
                                          "globalShortcut", "opener", "process", "updater"])
        # alert and confirm are the web view's own (test_hostile_page_calls answers them).
        refused = self.page_eval("window.kestroDesktop.fs.open('/etc/hostname', {read: true})")
        self.assertEqual(refused["error"], "forbidden path: /etc/hostname")


class ForeignOriginTest(DesktopTestCase):
    """A dashboard served from an origin the grant does not name gets no command set at all."""

    def setUp(self):
        super().setUp()
        # The page under test and its test hook live on the foreign origin.
        self.server = DashboardServer(os.path.join(self.tmp, "foreign.log"), port=3411)
        self.addCleanup(self.server.stop)
        self.program = self.launch(env={"KESTRO_DASHBOARD_URL": FOREIGN_ORIGIN})
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.server.reports("loaded"), message="foreign dashboard loaded")

    def test_every_granted_command_is_refused_while_program_commands_answer(self):
        calls = {
            "plugin:event|listen": "window.kestroDesktop.event.listen('x', function () {})",
            "plugin:event|emit": "window.kestroDesktop.event.emit('x', 1)",
            "plugin:event|emit_to": "window.kestroDesktop.event.emitTo('main', 'x', 1)",
            "plugin:path|join": "window.kestroDesktop.core.invoke('plugin:path|join', {paths: ['a']})",
            "plugin:window|is_maximized":
                "window.kestroDesktop.core.invoke('plugin:window|is_maximized')",
            "plugin:opener|open_url": "window.kestroDesktop.opener.openUrl('https://example.com/')",
        }
        for key, expression in calls.items():
            refused = self.page_eval(expression)
            self.assertEqual(refused, {**refused, "ok": False, "error": acl(key)}, key)
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertEqual(shown, {**shown, "ok": True, "value": None})
        # Nothing on this origin may hand a URL over, so no sentinel can: the hand-off it would
        # have made runs on its own, given the time a quiet machine needs.
        time.sleep(scaled(0.5))
        self.assertEqual(self.opened_urls(), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
