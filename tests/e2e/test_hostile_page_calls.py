"""What a granted dashboard page is held to when it turns hostile: its alert, confirm and prompt are
the web view's own, honest dialogs; the opener hands the system only one plain URL; and the shell's
own deep-link event cannot be sent by a page."""
import json
import time

from harness import DEV_ORIGIN, DesktopTestCase, scaled, wait_for

DEEP_LINK_REFUSAL = "the event deep-link://new-url is sent by the shell only, not by pages"


class HostilePageTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")

    def eval_result(self, ident):
        return next((r for r in self.server.reports("eval") if r.get("id") == ident), None)

    def answer_dialog(self, ident, keys):
        """Waits until the page has put its question, then answers it from the keyboard until the
        page reports back (the dialog may take a moment to be drawn and take the keys)."""
        wait_for(lambda: any(r.get("id") == ident for r in self.server.reports("asking")),
                 message="the page about to ask")
        deadline = time.monotonic() + scaled(15)
        while time.monotonic() < deadline:
            time.sleep(0.7)
            result = self.eval_result(ident)
            if result:
                return result
            self.key_to("Kestro", keys)
        raise AssertionError(f"the page never got an answer to its dialog ({keys})")

    def ask(self, call, keys):
        """Runs `call` (a dialog call) a little after the page said it is about to, and returns
        what the page saw: the answer's type and value, and whether the call waited for it."""
        ident = f"d{time.monotonic_ns()}"
        self.server.act({"id": ident, "eval": """new Promise(function (resolve) {
            kestroReport('asking', {id: %r});
            setTimeout(function () {
              var started = Date.now(), answer = %s;
              resolve([typeof answer, answer === undefined ? null : answer,
                       Date.now() - started > 150]);
            }, 200);
          })""" % (ident, call)})
        result = self.answer_dialog(ident, keys)
        self.assertTrue(result["ok"], result)
        return result["value"]

    def test_alert_confirm_and_prompt_are_the_web_views_own_dialogs(self):
        native = self.page_eval(
            "[window.alert, window.confirm, window.prompt].map(function (f) {"
            " return /\\[native code\\]/.test(Function.prototype.toString.call(f)); })")
        self.assertEqual(native["value"], [True, True, True])
        # The dialog API object is still there for the dashboard's own use.
        api = self.page_eval("Object.keys(window.kestroDesktop.dialog).sort()")
        self.assertEqual(api["value"], ["ask", "confirm", "message", "open", "save"])

        # `if (confirm(...))` gets a real boolean, after the person answered.
        cases = [
            ("window.confirm('Delete the project?')", "Return", ["boolean", True, True]),
            ("window.confirm('Delete the project?')", "Escape", ["boolean", False, True]),
            ("window.alert('Saved')", "Return", ["undefined", None, True]),
            ("window.prompt('Name?', 'alpha')", "Return", ["string", "alpha", True]),
            ("window.prompt('Name?', 'alpha')", "Escape", ["object", None, True]),
        ]
        for call, keys, expected in cases:
            with self.subTest(call=call, keys=keys):
                self.assertEqual(self.ask(call, keys), expected)
        self.assertTrue(self.program.alive())

    def test_open_url_refuses_text_that_is_not_one_plain_url(self):
        refused = [
            "https://example.com/a\nfile:///etc/passwd",
            "https://example.com/a\r\n--new-window",
            "https://example.com/a b",
            "https://example.com/a\tb",
            "https://example.com/\u0007",
            "https://",
            "mailto:support@example.com?attach=/etc/passwd",
            "mailto:support@example.com?subject=Hi&ATTACHMENT=%2Fetc%2Fpasswd",
            "mailto:support@example.com?%61ttach=/etc/passwd",
            "mailto:support@example.com#?attach=/etc/passwd",
            # A mail link is a plain message or nothing: no other field, however it is hidden.
            "mailto:x%3Fattach=/etc/passwd%26to=a@example.com",
            "mailto:support@example.com?subject=Hi&amp;attach=/etc/passwd",
            "mailto:support@example.com?insert=/etc/passwd",
            "mailto:support@example.com?subject=hi%0D%0ABcc:%20x@evil.example",
            "mailto:support@example.com?subject=x%26attach%3D%2Fetc%2Fpasswd",
        ]
        for url in refused:
            with self.subTest(url=url):
                answer = self.page_eval(
                    "window.kestroDesktop.opener.openUrl(%s)" % json.dumps(url))
                self.assertEqual(answer, {**answer, "ok": False,
                                          "error": "Not allowed to open url " + url})

        # The handler itself works: a plain mail link with a subject still goes through, once. A
        # harmless link after it marks when the handler has had everything it will get.
        # Encoded "&" and "=" in a subject or body, and the text "%0A", are a message's own text.
        plain = ["mailto:support@example.com?subject=attach",
                 "mailto:?subject=Look&body=https%3A%2F%2Fexample.com%2Fp%3Fa%3D1%26b%3D2",
                 "mailto:a@example.com?subject=R%26D%3Dbudget",
                 "mailto:a@example.com?subject=Use%20%250A%20for%20newlines"]
        sentinel = "tel:+4930123456"
        for url in plain + [sentinel]:
            opened = self.page_eval("window.kestroDesktop.opener.openUrl(%s)" % json.dumps(url))
            self.assertEqual(opened, {**opened, "ok": True, "value": None})
        wait_for(lambda: set(plain + [sentinel]) <= set(self.opened_urls()),
                 message="the plain URLs and the sentinel at the system's handler")
        self.assertCountEqual(self.opened_urls(), plain + [sentinel],
                              "a refused URL reached the system's handler")

    def test_a_page_cannot_send_the_deep_link_event(self):
        self.key_to("Kestro", "ctrl+w")
        wait_for(lambda: not self.is_visible("Kestro"), message="main hidden")
        # The page listens for the shell's event (which it may) and for its own sentinel.
        listening = self.page_eval("""(function () {
            var k = window.kestroDesktop;
            window.heardEvents = [];
            function hear(e) { window.heardEvents.push([e.event, e.payload]); }
            return Promise.all([k.event.listen('deep-link://new-url', hear),
                                k.event.listen('deep-link-lookalike', hear)])
              .then(function () { return true; });
          })()""")
        self.assertTrue(listening["ok"], listening)
        links = "['kestro-dev://settings/hijacked', 'kestro://settings/hijacked']"
        for expression in (
                f"window.kestroDesktop.event.emit('deep-link://new-url', {links})",
                f"window.kestroDesktop.event.emitTo('main', 'deep-link://new-url', {links})"):
            with self.subTest(expression=expression):
                refused = self.page_eval(expression)
                self.assertEqual(refused, {**refused, "ok": False, "error": DEEP_LINK_REFUSAL})

        # The same page's own events still make their round trip, through the same path and after
        # whatever the refused ones would have set off.
        sent = self.page_eval(
            "window.kestroDesktop.event.emit('deep-link-lookalike', 'page to page')")
        self.assertTrue(sent["ok"], sent)
        heard = wait_for(
            lambda: self.page_eval("window.heardEvents || 'main was navigated'")["value"],
            message="the page's own event heard")
        self.assertEqual(heard, [["deep-link-lookalike", "page to page"]])
        self.assertFalse(self.is_visible("Kestro"), "the page's event showed main")
        self.assertEqual([r["location"] for r in self.server.reports("loaded")],
                         [DEV_ORIGIN + "/"], "the page's event navigated main")


if __name__ == "__main__":
    import unittest
    unittest.main()
