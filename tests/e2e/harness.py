"""Runs the real program under Xvfb with its own session bus, the sample dashboard and throwaway
XDG folders, and reads back what the program printed and what the page reported."""
import json
import os
import secrets
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.request

import xwindows

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KESTRO_BIN = os.environ.get("KESTRO_BIN", os.path.join(ROOT, "build", "app", "kestro"))
SERVER = os.path.join(ROOT, "tests", "fixtures", "server.py")
DEV_ORIGIN = "http://127.0.0.1:3410"


MAX_TIME_FACTOR = 10.0


def _busy_slowdown():
    """Wall time over CPU time of busy processes, one on each CPU this process may use, all at
    once: how much longer work takes here now than on idle CPUs."""
    children = []
    for _ in range(min(len(os.sched_getaffinity(0)), 8)):
        r, w = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(r)
            wall, cpu = time.monotonic(), time.process_time()
            while time.process_time() - cpu < 0.05 and time.monotonic() - wall < 2.0:
                pass
            ratio = (time.monotonic() - wall) / max(time.process_time() - cpu, 0.001)
            os.write(w, repr(ratio).encode())
            os._exit(0)
        os.close(w)
        children.append((pid, r))
    ratios = []
    for pid, r in children:
        with os.fdopen(r) as f:
            ratios.append(float(f.read() or 1.0))
        os.waitpid(pid, 0)
    return sum(ratios) / len(ratios)


def _measured_time_factor():
    """How many times longer than on a quiet machine things take here now: the machine's run
    queue per CPU over the last minute, or the slowdown of busy work on this process's CPUs now,
    whichever is worse. Never below 1."""
    load = os.getloadavg()[0] / (os.cpu_count() or 1)
    slowdown = _busy_slowdown()
    factor = round(min(MAX_TIME_FACTOR, max(1.0, load, slowdown)), 1)
    return factor, f"measured: run queue {load:.1f} per CPU, busy work {slowdown:.1f} x slower"


def _time_factor():
    given = os.environ.get("KESTRO_TEST_TIME_FACTOR")
    if not given:
        return _measured_time_factor()
    try:
        factor = float(given)
    except ValueError:
        factor = 0.0
    if not factor > 0:
        raise ValueError(f"KESTRO_TEST_TIME_FACTOR={given!r}: a positive number is expected")
    return factor, "from KESTRO_TEST_TIME_FACTOR"


# Every time-out in these tests is what a quiet machine needs; a busy one (other builds beside the
# run) is given proportionally longer, so that it does not fail a correct program.
TIME_FACTOR, TIME_FACTOR_SOURCE = _time_factor()


def scaled(seconds):
    """A time-out of `seconds` on a quiet machine, on this one now."""
    return seconds * TIME_FACTOR


# How long a question to the X server is asked again while X errors cut its answers short.
X_ANSWER_LIMIT = scaled(xwindows.ANSWER_SECONDS)


def wait_for(predicate, timeout=15.0, interval=0.05, message="condition"):
    """Polls `predicate` until it gives something true; `timeout` is scaled here, not by callers."""
    limit = scaled(timeout)
    deadline = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {limit:.1f} s ({timeout} s x time factor "
                                 f"{TIME_FACTOR}) waiting for {message}")
        time.sleep(interval)


def written_text(path, errors="strict", writer_ended=False):
    """What another process has written to `path` so far, up to its last line end: a line whose
    end is not there yet is still being written (a write can be seen in part, and a long line
    takes several), so it is left for a later read. Once the writer has ended (known before the
    read), its last line is whole even without an end."""
    if not os.path.exists(path):
        return ""
    with open(path, "rb") as f:
        data = f.read()
    if not writer_ended:
        data = data[:data.rfind(b"\n") + 1]
    return data.decode("utf-8", errors=errors)


def written_lines(path, errors="strict", writer_ended=False):
    """The whole lines another process has written to `path` so far, without their line ends."""
    lines = written_text(path, errors, writer_ended).split("\n")
    return lines[:-1] if lines[-1] == "" else lines


class Xvfb:
    """An X server on a display number that no other process on this machine holds.

    Xvfb takes /tmp/.X<n>-lock for its number and exits when a live server holds it, so runs
    started at once each end up on their own number. (-displayfd takes no lock and picks the first
    number free in this network namespace: runs in separate namespaces were all :0 and replaced
    each other's socket and compiled keymap.)"""

    # Clear of desktops and of servers that take no lock, which start from 0.
    FIRST_DISPLAY = 100
    ATTEMPTS = 64
    # What Xvfb says when another server holds the number or is taking it at the same time.
    TAKEN = ("already active", "already running", "lock file")

    def __init__(self, screen="1280x800x24"):
        for number in range(self.FIRST_DISPLAY, self.FIRST_DISPLAY + self.ATTEMPTS):
            self.errors = tempfile.TemporaryFile()
            # -sigstop: the server stops itself once it takes clients, as -displayfd would have
            # written its number. -noreset: a client leaving must not rebuild the server.
            self.proc = subprocess.Popen(
                ["Xvfb", f":{number}", "-sigstop", "-noreset", "-screen", "0", screen,
                 "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.errors)
            if self._ready():
                self.display = f":{number}"
                return
            self.errors.seek(0)
            error = self.errors.read().decode(errors="replace").strip()
            self.errors.close()
            # Taken (its lock or its socket), or lost a race for its lock: the next number.
            if not any(taken in error for taken in self.TAKEN):
                raise RuntimeError(f"Xvfb :{number} failed:\n{error}")
        raise RuntimeError(f"Xvfb found no free display in :{self.FIRST_DISPLAY}..:{number}")

    def _ready(self):
        """Waits for the server to stop itself (ready: it is let go on) or to exit (False)."""
        limit = scaled(30)
        deadline = time.monotonic() + limit
        while True:
            # WNOWAIT: an exit stays for Popen to collect.
            state = os.waitid(os.P_PID, self.proc.pid,
                              os.WEXITED | os.WSTOPPED | os.WNOHANG | os.WNOWAIT)
            if state is not None and state.si_pid:
                if state.si_code == os.CLD_STOPPED:
                    os.kill(self.proc.pid, signal.SIGCONT)
                    return True
                self.proc.wait()
                return False
            if time.monotonic() > deadline:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError(f"Xvfb not ready after {limit:.1f} s")
            time.sleep(0.01)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=scaled(10))
        self.errors.close()


class SessionBus:
    def __init__(self, xdg=None):
        # What the bus activates (the accessibility bus among them) gets the test's own folders.
        self.proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            env={**os.environ, **(xdg or {})})
        self.address = self.proc.stdout.readline().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=scaled(10))
        self.proc.stdout.close()


class DashboardServer:
    def __init__(self, log_path, port=3410):
        self.log_path = log_path
        self.port = port
        token = secrets.token_hex(16)
        self.proc = subprocess.Popen(
            ["python3", SERVER, "--port", str(port), "--log", log_path, "--token", token],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        # Only our own server answers with our token; another run's server on the port does not.
        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"the dashboard server could not start on port {port} "
                                     "(is another test run or the program using it?)")
            try:
                ready = f"http://127.0.0.1:{port}/__ready"
                with urllib.request.urlopen(ready, timeout=scaled(0.5)) as r:
                    return r.read().decode() == token
            except OSError:
                return False
        wait_for(up, message=f"the dashboard server on port {port}")

    def entries(self):
        out = []
        for number, line in enumerate(written_lines(self.log_path), start=1):
            if not line.strip():
                continue
            try:
                out.append(json.loads(line))
            except ValueError as e:
                quoted = line if len(line) <= 2000 else f"{line[:2000]}... ({len(line)} characters)"
                raise ValueError(f"{self.log_path}, line {number}, is not JSON ({e}): "
                                 f"{quoted!r}") from None
        return out

    def reports(self, kind=None):
        out = [e["report"] for e in self.entries() if e["kind"] == "report"]
        return [r for r in out if kind is None or (r or {}).get("kind") == kind]

    def requests(self):
        return [e for e in self.entries() if e["kind"] == "request"]

    def act(self, action):
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}/__action",
                                     data=json.dumps(action).encode(), method="POST")
        urllib.request.urlopen(req, timeout=scaled(5)).read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=scaled(10))


HANDLER_SCHEMES = ["http", "https", "mailto", "tel"]


def make_xdg(tmp):
    """A home with a Downloads folder and a default handler that records every URL it gets."""
    home = os.path.join(tmp, "home")
    data = os.path.join(tmp, "data")
    config = os.path.join(tmp, "config")
    # A private runtime folder: the accessibility bus and other per-session sockets live there, so
    # two test runs on one machine never meet through them.
    runtime = os.path.join(tmp, "runtime")
    for d in (home, os.path.join(home, "Downloads"), os.path.join(data, "applications"), config):
        os.makedirs(d, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    opened = os.path.join(tmp, "opened.txt")
    recorder = os.path.join(tmp, "record-url.sh")
    with open(recorder, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{opened}"\n')
    os.chmod(recorder, 0o755)
    mimes = ";".join(f"x-scheme-handler/{s}" for s in HANDLER_SCHEMES) + ";"
    with open(os.path.join(data, "applications", "e2e-recorder.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                f"Exec={recorder} %u\nMimeType={mimes}\nNoDisplay=true\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for s in HANDLER_SCHEMES:
            f.write(f"x-scheme-handler/{s}=e2e-recorder.desktop\n")
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    return {"HOME": home, "XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config,
            "XDG_RUNTIME_DIR": runtime}, opened


def desktop_env(xvfb, bus, xdg, disable_compositing=True):
    """The environment the program runs in: this display and bus, the development origin and the
    throwaway XDG folders."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "DISPLAY": xvfb.display,
        "GDK_BACKEND": "x11",
        "DBUS_SESSION_BUS_ADDRESS": bus.address,
        "KESTRO_ENV": "development",
        "NO_AT_BRIDGE": "1",
        "LANG": "C.UTF-8",
        **xdg,
    }
    if disable_compositing:
        env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    return env


class Program:
    """One launch of the program; stdout and stderr go to files read while it runs."""

    def __init__(self, env, args=(), tmp=None, name="kestro"):
        self.out_path = os.path.join(tmp, f"{name}.out")
        self.err_path = os.path.join(tmp, f"{name}.err")
        self.out = open(self.out_path, "w")
        self.err = open(self.err_path, "w")
        self.proc = subprocess.Popen([KESTRO_BIN, *args], env=env, stdout=self.out,
                                     stderr=self.err, stdin=subprocess.DEVNULL)

    def stdout(self):
        return written_text(self.out_path, errors="replace", writer_ended=not self.alive())

    def stderr(self):
        return written_text(self.err_path, errors="replace", writer_ended=not self.alive())

    def lines(self):
        return self.stdout().splitlines()

    def wait_line(self, text, count=1, timeout=20.0):
        def seen():
            return sum(1 for line in self.lines() if text in line) >= count
        try:
            wait_for(seen, timeout=timeout, message=f"{count} x {text!r} on stdout")
        except AssertionError as timed_out:
            raise AssertionError(f"{timed_out}\nstdout:\n{self.stdout()}\n"
                                 f"stderr:\n{self.stderr()}") from None

    def alive(self):
        return self.proc.poll() is None

    def wait(self, timeout=20.0):
        return self.proc.wait(timeout=None if timeout is None else scaled(timeout))

    def stop(self):
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=scaled(10))
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        self.err.close()


class DesktopTestCase(unittest.TestCase):
    """A display, a session bus, the dashboard server and a throwaway home for each test."""

    # Width x height x depth of the display's one screen.
    screen = "1280x800x24"
    # False: the test starts the dashboard itself (start_dashboard), when it wants it up.
    serve_dashboard = True

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="kestro-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.xvfb = Xvfb(self.screen)
        self.addCleanup(self.xvfb.stop)
        xdg, self.opened_path = make_xdg(self.tmp)
        self.bus = SessionBus({**xdg, "DISPLAY": self.xvfb.display})
        self.addCleanup(self.bus.stop)
        self.server = self.start_dashboard() if self.serve_dashboard else None
        self.env = desktop_env(self.xvfb, self.bus, xdg)
        self.launches = 0

    def start_dashboard(self):
        """The sample dashboard on the development origin; a restart keeps adding to one log."""
        server = DashboardServer(os.path.join(self.tmp, "server.log"))
        self.addCleanup(server.stop)
        return server

    def launch(self, *args, env=None):
        self.launches += 1
        program = Program({**self.env, **(env or {})}, args, self.tmp, f"kestro{self.launches}")
        self.addCleanup(program.stop)
        return program

    def downloads_dir(self):
        return os.path.join(self.env["HOME"], "Downloads")

    def opened_urls(self):
        return [line.strip() for line in written_lines(self.opened_path) if line.strip()]

    def hand_over_from_page(self, url):
        """Has the page hand `url` to the system and waits until the handler has it: a sentinel
        for whatever was handed over before."""
        opened = self.page_eval(f"window.kestroDesktop.opener.openUrl({json.dumps(url)})")
        self.assertEqual(opened, {**opened, "ok": True, "value": None})
        wait_for(lambda: url in self.opened_urls(), timeout=10,
                 message=f"{url} handed to the system")

    # ---- X11 windows: actions fail the test; questions take only complete answers ----
    def xdotool(self, *args):
        """An action: keys, the pointer, the focus."""
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                           timeout=scaled(15))
        if r.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {r.stderr}")
        return r.stdout.strip()

    def search_windows(self, *criteria):
        return xwindows.search(self.env, *criteria, limit=X_ANSWER_LIMIT)

    def windows(self, title, visible_only=False):
        return self.search_windows(*(["--onlyvisible"] if visible_only else []),
                                   "--name", f"^{title}$")

    def is_visible(self, title):
        return bool(self.windows(title, visible_only=True))

    def window_name(self, window):
        """The window's name; None once it no longer exists."""
        return xwindows.window_name(self.env, window, X_ANSWER_LIMIT)

    def geometry(self, window):
        return xwindows.geometry(self.env, window, X_ANSWER_LIMIT)

    def focused(self):
        """The window that has the focus; None when none has it."""
        return xwindows.focused(self.env, X_ANSWER_LIMIT)

    def window_property(self, window, name):
        return xwindows.window_property(self.env, window, name, X_ANSWER_LIMIT)

    def window_tree(self, window):
        return xwindows.window_tree(self.env, window, X_ANSWER_LIMIT)

    def key_to(self, title, keys):
        window = wait_for(lambda: self.windows(title, visible_only=True), message=f"{title}")[0]
        self.xdotool("windowfocus", "--sync", window, "key", keys)

    def page_eval(self, expression, timeout=15.0, wrapper=None):
        """Runs an expression in the dashboard page (through the sample page's test hook);
        `wrapper`, a script with two %s for the expression and its id, picks another page."""
        ident = f"e{time.monotonic_ns()}"
        if wrapper:
            expression = wrapper % (json.dumps(expression), json.dumps(ident))
        self.server.act({"eval": expression, "id": ident})
        return wait_for(lambda: next((r for r in self.server.reports("eval")
                                      if r.get("id") == ident), None),
                        timeout=timeout, message=f"page eval {expression!r}")


class SecondOriginTestCase(DesktopTestCase):
    """The program on the sample dashboard with "main" shown, and the same pages served on a
    second origin (port 3411) for frames and links that are not the workspace's."""

    def setUp(self):
        super().setUp()
        self.frame_server = DashboardServer(os.path.join(self.tmp, "frame.log"), port=3411)
        self.addCleanup(self.frame_server.stop)
        self.program = self.launch()
        self.program.wait_line("Kestro main page loaded: ")
        wait_for(lambda: self.is_visible("Kestro"), message="main shown")


if __name__ == "__main__":
    again = "; each module measures again as it starts, KESTRO_TEST_TIME_FACTOR fixes it" \
        if TIME_FACTOR_SOURCE.startswith("measured") else ""
    print(f"end-to-end time-outs scale by {TIME_FACTOR} ({TIME_FACTOR_SOURCE}{again})")
