import os
import time
import unittest

from harness import DesktopTestCase, SecondOriginTestCase, scaled, wait_for

FRAME_ORIGIN = "http://127.0.0.1:3411"


class PageCommandsTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")

    def hide_main(self):
        self.key_to("Kestro", "ctrl+w")
        wait_for(lambda: not self.is_visible("Kestro"), message="main hidden")

    def test_show_window_resolves_with_null_and_other_names_are_not_found(self):
        self.hide_main()
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertEqual(shown, {**shown, "ok": True, "value": None})
        wait_for(lambda: self.is_visible("Kestro"), message="main shown by show_window")

        for name in ("Show_Window", "show_window ", "show_windows"):
            refused = self.page_eval(f"window.kestroDesktop.core.invoke({name!r})")
            self.assertFalse(refused["ok"], name)
            self.assertEqual(refused["error"], f"Command {name} not found")

    def test_page_events_make_a_round_trip_through_the_bridge(self):
        heard = self.page_eval("""new Promise(function (resolve) {
            var k = window.kestroDesktop, got = [];
            function hear(e) { got.push(e); if (got.length === 2) resolve(got); }
            k.event.listen('bridge-check', hear).then(function () {
              return k.event.emit('bridge-check', {n: 1});
            }).then(function () {
              return k.event.emitTo('main', 'bridge-check', [2]);
            });
          })""")
        self.assertTrue(heard["ok"], heard)
        first, second = heard["value"]
        self.assertEqual(first["event"], "bridge-check")
        self.assertEqual(first["payload"], {"n": 1})
        self.assertEqual(second["payload"], [2])
        self.assertIsInstance(first["id"], int)
        self.assertEqual(first["id"], second["id"])

        # An event to another window's target does not reach this page; unlisten stops delivery.
        after = self.page_eval("""new Promise(function (resolve) {
            var k = window.kestroDesktop, got = [];
            k.event.listen('bridge-check-2', function (e) { got.push(e.payload); })
              .then(function (unlisten) {
                return k.event.emitTo('search', 'bridge-check-2', 'elsewhere')
                  .then(function () { return k.event.emit('bridge-check-2', 'here'); })
                  .then(function () { return new Promise(function (r) { setTimeout(r, 300); }); })
                  .then(unlisten)
                  .then(function () { return k.event.emit('bridge-check-2', 'after'); });
              })
              .then(function () { setTimeout(function () { resolve(got); }, 300); });
          })""")
        self.assertEqual(after["value"], ["here"])

        bad = self.page_eval("window.kestroDesktop.event.emit('bad name', 1)")
        self.assertFalse(bad["ok"])
        self.assertIn("invalid event name", bad["error"])

    def test_the_bridge_follows_the_page_across_a_navigation(self):
        listen = """window.kestroDesktop.event.listen('nav-check', function (e) {
            (window.navChecks = window.navChecks || []).push(e.payload);
          }).then(function () { return true; })"""
        self.assertTrue(self.page_eval(listen)["value"])
        self.server.act({"click": "inside"})
        self.program.wait_line("Kestro main page loaded: ", count=2)
        wait_for(lambda: self.server.reports("loaded")[-1]["location"].endswith("/projects/alpha?tab=1#top"),
                 message="the next page")

        # The new document gets its own key: calls work at once.
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertTrue(shown["ok"], shown)
        # The old page's listener went with it; the new page's first handler has the same number,
        # so a surviving listener would be heard twice.
        self.assertTrue(self.page_eval(listen)["value"])
        heard = self.page_eval("""window.kestroDesktop.event.emit('nav-check', 1).then(function () {
            return new Promise(function (r) { setTimeout(function () { r(window.navChecks); }, 400); });
          })""")
        self.assertEqual(heard["value"], [1])

    def test_the_api_and_its_dispatcher_cannot_be_replaced(self):
        result = self.page_eval("""(function () {
            var before = window.kestroDesktop, dispatch = window.__kestroDispatch;
            try { window.kestroDesktop = {}; } catch (e) {}
            try { window.__kestroDispatch = function () {}; } catch (e) {}
            try { delete window.__kestroDispatch; } catch (e) {}
            try { window.kestroDesktop.core = {}; } catch (e) {}
            return [window.kestroDesktop === before, window.__kestroDispatch === dispatch,
                    typeof window.kestroDesktop.core.invoke];
          })()""")
        self.assertEqual(result["value"], [True, True, "function"])


class ForeignFrameTest(SecondOriginTestCase):
    """A page of another origin inside the dashboard never speaks for the dashboard."""

    def setUp(self):
        super().setUp()
        self.page_eval("""(function () {
            var f = document.createElement('iframe');
            f.src = '%s/frame.html';
            document.body.appendChild(f);
          })()""" % FRAME_ORIGIN)
        loaded = wait_for(lambda: self.frame_server.reports("loaded"), message="frame loaded")
        self.assertFalse(loaded[0]["hasBridge"])

    def frame_eval(self, expression, timeout=15.0):
        ident = f"f{time.monotonic_ns()}"
        self.frame_server.act({"eval": expression, "id": ident})
        return wait_for(lambda: next((r for r in self.frame_server.reports("eval")
                                      if r.get("id") == ident), None),
                        timeout=timeout, message=f"frame eval {expression!r}")

    def test_the_frame_cannot_call_the_bridge_or_hear_the_dashboards_events(self):
        self.key_to("Kestro", "ctrl+w")
        wait_for(lambda: not self.is_visible("Kestro"), message="main hidden")

        attack = self.frame_eval("kestroAttack()")
        self.assertTrue(attack["ok"], attack)
        # A call of the dashboard's own, made after the frame's: answered, so were they.
        sentinel = self.page_eval("window.kestroDesktop.core.invoke('plugin:window|is_maximized')")
        self.assertEqual(sentinel, {**sentinel, "ok": True, "value": False})
        self.assertFalse(self.is_visible("Kestro"), "a call from the frame showed the window")

        results = attack["value"]
        self.assertEqual(results["own kestroDesktop"], "undefined")
        self.assertEqual(results["own message handlers"], "none")
        self.assertTrue(results["own handler post"].startswith("blocked"), results)
        for name in ("top kestroDesktop", "parent kestroDesktop", "top dispatcher",
                     "top handler post", "top document event"):
            self.assertEqual(results[name], "blocked: SecurityError", name)
        self.assertEqual(results["own document event"], "true")  # nobody took the call
        for name, outcome in results.items():
            if "postMessage" in name:
                self.assertEqual(outcome, "sent", name)

        # The dashboard's own events go round its page and never into the frame.
        heard = self.page_eval("""new Promise(function (resolve) {
            var k = window.kestroDesktop;
            k.event.listen('frame-check', function (e) { resolve(e.payload); })
              .then(function () { return k.event.emit('frame-check', 'dashboard only'); });
          })""")
        self.assertEqual(heard["value"], "dashboard only")
        # What reaches a frame comes on its own, after the dashboard heard it.
        time.sleep(scaled(0.5))
        self.assertEqual(self.frame_eval("kestroFrameSeen()")["value"], [])

        # The same call from the dashboard itself does show the window.
        shown = self.page_eval("window.kestroDesktop.core.invoke('show_window')")
        self.assertTrue(shown["ok"], shown)
        wait_for(lambda: self.is_visible("Kestro"), message="main shown by the dashboard")


if __name__ == "__main__":
    unittest.main()
