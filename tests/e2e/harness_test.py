"""The harness's readers of what the program, the dashboard server and the URL recorder write:
a read that meets a line still being written takes only the lines before it."""
import json
import os
import shutil
import tempfile
import types
import unittest

import harness


def server_log(path):
    server = harness.DashboardServer.__new__(harness.DashboardServer)
    server.log_path = path
    return server


def program_output(path):
    program = harness.Program.__new__(harness.Program)
    program.out_path = program.err_path = path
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


if __name__ == "__main__":
    unittest.main()
