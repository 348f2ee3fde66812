"""Dialogs that pages ask for: one save dialog per window at a time."""
import time
import unittest

from harness import DesktopTestCase, wait_for

REFUSAL = "A save dialog is already open in this window"
# A harmless call that goes the way a dialog's does, to the main thread and back: once its answer
# is in, whatever the earlier calls were to show or answer has been shown or answered.
SENTINEL = "window.kestroDesktop.core.invoke('plugin:window|is_maximized')"


class SaveDialogTest(DesktopTestCase):
    def page_call(self, expression):
        ident = f"save-{time.monotonic_ns()}"
        self.server.act({"eval": expression, "id": ident})
        return ident

    def result(self, ident):
        return next((r for r in self.server.reports("eval") if r.get("id") == ident), None)

    def test_five_save_calls_give_one_dialog_and_four_refusals(self):
        program = self.launch()
        program.wait_line("Kestro main page loaded: ")
        loaded = wait_for(lambda: self.server.reports("loaded"), message="page report")
        self.assertTrue(loaded[0].get("hasBridge"), "no page bridge (window.kestroDesktop)")
        calls = [self.page_call('window.kestroDesktop.dialog.save({title: "E2E Export"})')
                 for _ in range(5)]
        window = wait_for(lambda: self.windows("E2E Export", visible_only=True),
                          message="the save dialog")[0]
        answered = wait_for(lambda: len([c for c in calls if self.result(c)]) >= 4 and
                            [self.result(c) for c in calls if self.result(c)],
                            message="four answers")
        self.assertEqual([(r["ok"], r.get("error")) for r in answered], [(False, REFUSAL)] * 4)
        sentinel = self.page_call(SENTINEL)
        self.assertEqual(wait_for(lambda: self.result(sentinel), message="the sentinel's answer"),
                         {**self.result(sentinel), "ok": True, "value": False})
        self.assertEqual(len(self.windows("E2E Export", visible_only=True)), 1)
        pending = [c for c in calls if not self.result(c)]
        self.assertEqual(len(pending), 1)

        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "Escape")
        wait_for(lambda: not self.windows("E2E Export", visible_only=True), timeout=10,
                 message="the dialog dismissed")
        result = wait_for(lambda: self.result(pending[0]), message="the open dialog's answer")
        self.assertEqual(result, {**result, "ok": True, "value": None})
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
