"""The harness's readers of what the program, the dashboard server and the URL recorder write:
a read that meets a line still being written takes only the lines before it. Its questions to the
X server: an answer that an X error cut short is no answer."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

import harness
import xwindows


def server_log(path):
    server = harness.DashboardServer.__new__(harness.DashboardServer)
    server.log_path = path
    return server


def program_output(path, writer=types.SimpleNamespace(poll=lambda: None)):
    """The output readers of a program, by default one still running."""
    program = harness.Program.__new__(harness.Program)
    program.out_path = program.err_path = path
    program.proc = writer
    return program


def recorder(path):
    return types.SimpleNamespace(opened_path=path)


REPORT = json.dumps({"kind": "report", "report": {"kind": "eval", "id": "e1", "ok": True}})
# Longer than a writer's buffer: such a line reaches the file in several writes.
LONG_REPORT = json.dumps({"kind": "report", "report": {"kind": "eval", "value": "é" * 9000}})

# name, reader, a line already whole, a line then written in two parts, what the reader gives
# between the parts and after them
CASES = [
    ("server log", lambda p: server_log(p).entries(), REPORT, LONG_REPORT,
     [json.loads(REPORT)], [json.loads(REPORT), json.loads(LONG_REPORT)]),
    ("program lines", lambda p: program_output(p).lines(), "Kestro main page loaded: 812 ms",
     "Silent update check failed: 🔍 no answer",
     ["Kestro main page loaded: 812 ms"],
     ["Kestro main page loaded: 812 ms", "Silent update check failed: 🔍 no answer"]),
    ("program stderr", lambda p: program_output(p).stderr(), "first", "second",
     "first\n", "first\nsecond\n"),
    ("handed-over URLs", lambda p: harness.DesktopTestCase.opened_urls(recorder(p)),
     "https://example.com/a", "mailto:a@example.com?subject=hi",
     ["https://example.com/a"], ["https://example.com/a", "mailto:a@example.com?subject=hi"]),
]


class ReadersTakeWholeLinesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kestro-harness-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_a_line_being_written_is_read_once_it_is_whole(self):
        for name, read, whole, written, before, after in CASES:
            with self.subTest(reader=name):
                path = os.path.join(self.tmp, name)
                line = (written + "\n").encode()
                # Cut inside a character where the line has one that takes several bytes.
                cut = next((i for i in range(len(line) // 2, len(line))
                            if line[i] & 0xC0 == 0x80), len(line) // 2)
                with open(path, "wb", buffering=0) as f:
                    self.assertIn(read(path), ([], ""), "nothing written yet")
                    f.write((whole + "\n").encode() + line[:cut])
                    self.assertEqual(read(path), before)
                    f.write(line[cut:])
                    self.assertEqual(read(path), after)


# name, what the writer wrote before it ended, how it is read, what the reader gives (or, for an
# exception, the text its message must hold)
ENDED = [
    ("an exited program's last line", "Kestro main page loaded: 812 ms\nUpdate download finished",
     lambda p, writer: program_output(p, writer).lines(),
     ["Kestro main page loaded: 812 ms", "Update download finished"]),
    ("an exited program's stderr", "first\nlast words",
     lambda p, writer: program_output(p, writer).stderr(), "first\nlast words"),
    ("a whole log line that is not JSON", REPORT + "\n<html>502 Bad Gateway</html>\n",
     lambda p, writer: server_log(p).entries(),
     ValueError("line 2, is not JSON (Expecting value: line 1 column 1 (char 0)): "
                "'<html>502 Bad Gateway</html>'")),
]


class ReadersOfAnEndedWriterTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kestro-harness-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_what_an_ended_writer_left_is_read_whole_or_named(self):
        for name, written, read, expected in ENDED:
            with self.subTest(reader=name):
                path = os.path.join(self.tmp, name)
                with open(path, "wb") as out:
                    writer = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=out)
                    writer.communicate(written.encode())
                if isinstance(expected, Exception):
                    with self.assertRaises(type(expected)) as raised:
                        read(path, writer)
                    self.assertIn(str(expected), str(raised.exception))
                else:
                    self.assertEqual(read(path, writer), expected)


CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_churn.py")


class WindowQueriesTest(unittest.TestCase):
    """The harness's window questions on a display of their own, where one window named "Kestro"
    stays mapped."""

    def setUp(self):
        self.xvfb = harness.Xvfb("640x480x24")
        self.addCleanup(self.xvfb.stop)
        self.case = harness.DesktopTestCase.__new__(harness.DesktopTestCase)
        self.case.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                         "DISPLAY": self.xvfb.display}
        self.kept = self.client("stay", "Kestro")
        self.window = self.kept.stdout.readline().strip()
        self.assertTrue(self.window, "the kept window")

    def client(self, *args):
        proc = subprocess.Popen([sys.executable, CLIENT, *args], env=self.case.env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def stop():
            proc.kill()
            proc.wait()
            for pipe in (proc.stdin, proc.stdout):
                pipe.close()
        self.addCleanup(stop)
        return proc

    def test_searches_are_whole_while_other_clients_make_and_destroy_windows(self):
        for _ in range(2):
            self.client("churn")
        for title, expected in [("Kestro", [self.window]), ("Nowhere", [])]:
            with self.subTest(title=title):
                for _ in range(100):
                    self.assertEqual(self.case.windows(title), expected)

    def test_a_question_about_a_window_that_is_gone_says_so(self):
        self.assertIsNone(self.case.focused(), "no window has the focus yet")
        self.case.xdotool("windowfocus", "--sync", self.window)
        self.assertEqual(self.case.focused(), self.window)
        self.assertEqual(self.case.window_name(self.window), "Kestro")
        self.assertEqual(self.case.geometry(self.window),
                         {"X": 0, "Y": 0, "WIDTH": 50, "HEIGHT": 50})

        self.kept.stdin.close()
        self.kept.wait(timeout=harness.scaled(10))
        # The server destroys a client's windows as the client goes, before it answers another.
        self.assertEqual(self.case.windows("Kestro"), [])
        self.assertIsNone(self.case.window_name(self.window))
        for question in (self.case.geometry,
                         lambda w: self.case.window_property(w, "WM_NAME"),
                         self.case.window_tree):
            with self.assertRaises(xwindows.WindowGone):
                question(self.window)


if __name__ == "__main__":
    unittest.main()
