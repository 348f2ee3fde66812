#!/usr/bin/env python3
"""Quick-search toggle latency: the program on the sample dashboard under Xvfb with search
enabled; after the search window has been built once, Alt+Shift+K is pressed N times to show it
(and again to hide it in between). Times each key press to the X server's MapNotify (shown) and
UnmapNotify (hidden) of the search window, watched on the root window. Prints the median and the
90th percentile in milliseconds; asserts nothing.

    KESTRO_BIN=build/app/kestro python3 bench/toggle_latency.py [-n 30] [--xdotool]

The key goes through XTEST from this process, as `xdotool key alt+shift+k` sends it; with
--xdotool the time also includes starting xdotool. Uses port 3410, like the end-to-end tests.
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

UNMAP_NOTIFY, MAP_NOTIFY = 18, 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XEvent(ctypes.Union):
    # type at 0; for MapNotify/UnmapNotify the mapped window follows type, serial, send_event,
    # display and event: offset 40 on LP64.
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]

    def window(self):
        return ctypes.cast(ctypes.byref(self), ctypes.POINTER(ctypes.c_ulong))[5]


class X:
    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.x.XSelectInput(self.dpy, self.x.XDefaultRootWindow(self.dpy),
                            SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XSync(self.dpy, 0)
        self.fd = self.x.XConnectionNumber(self.dpy)

    def keycode(self, name):
        return self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))

    def key(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1 if down else 0, 0)
        self.x.XFlush(self.dpy)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))

    def wait_event(self, kind, window, timeout):
        """The time at which the event was read; None after the timeout."""
        deadline = time.perf_counter() + timeout
        event = XEvent()
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type == kind and event.window() == window:
                    return time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)


def percentile(sorted_values, p):
    index = min(len(sorted_values) - 1, max(0, round(p / 100 * len(sorted_values)) - 1))
    return sorted_values[index]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=30, help="show cycles")
    parser.add_argument("--xdotool", action="store_true",
                        help="press with `xdotool key alt+shift+k` instead of XTEST from here")
    args = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="kestro-bench-")
    stops = []
    try:
        xvfb = harness.Xvfb()
        stops.append(xvfb.stop)
        bus = harness.SessionBus()
        stops.append(bus.stop)
        server = harness.DashboardServer(os.path.join(tmp, "server.log"))
        stops.append(server.stop)
        xdg, _ = harness.make_xdg(tmp)
        env = harness.desktop_env(xvfb, bus, xdg)
        program = harness.Program(env, (), tmp)
        stops.append(program.stop)
        program.wait_line("Kestro main page loaded: ")

        def page(expression):
            ident = f"t{time.monotonic_ns()}"
            server.act({"eval": expression, "id": ident})
            harness.wait_for(lambda: any(r.get("id") == ident for r in server.reports("eval")),
                             message=f"the page ran {expression!r}")

        # Both before the search page exists, which would otherwise share the queued actions.
        page("window.kestroDesktop.event.listen('search-window-open', function (e) {"
             " window.kestroReport('open', {payload: e.payload}); })")
        page("window.kestroDesktop.event.emit('search-window-enabled', true)")
        program.wait_line("🔍 Search window state updated to true")

        x = X(xvfb.display)
        alt, shift, k = x.keycode("Alt_L"), x.keycode("Shift_L"), x.keycode("k")

        def press():
            """Sends Alt+Shift+K; returns the time of the K press."""
            if args.xdotool:
                started = time.perf_counter()
                subprocess.run(["xdotool", "key", "alt+shift+k"], env=env, check=True)
                return started
            x.key(alt, True)
            x.key(shift, True)
            started = time.perf_counter()
            x.key(k, True)
            x.key(k, False)
            x.key(shift, False)
            x.key(alt, False)
            return started

        def shown_windows():
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                   "^Kestro Search$"], env=env, capture_output=True,
                                  text=True).stdout.split()

        def settle():
            # Only after a press that missed: lets a stray toggle or focus change play out.
            time.sleep(0.5)

        missed = []

        def toggle(kind, window):
            """One toggle timed to the window's (un)mapping; None if that never came."""
            before = len(server.reports("open"))
            x.drain()
            started = press()
            seen = x.wait_event(kind, window, timeout=5)
            if seen is None:
                missed.append(program.lines()[-12:])
                # Back to the state the next step expects before going on.
                settle()
                if bool(shown_windows()) != (kind == MAP_NOTIFY):
                    press()
                    x.wait_event(kind, window, timeout=20)
                settle()
                return None
            # The toggle ends with telling the pages; the next press must not meet it running.
            harness.wait_for(lambda: len(server.reports("open")) > before, timeout=20,
                             interval=0.005, message="the page told of the toggle")
            return (seen - started) * 1000

        # The first show builds the window; it is not timed.
        x.drain()
        press()
        window = int(harness.wait_for(shown_windows, timeout=30, message="the search window")[0])
        harness.wait_for(lambda: server.reports("open"), timeout=20, message="the first show")
        toggle(UNMAP_NOTIFY, window)

        shows, hides = [], []
        for _ in range(args.n):
            shows.append(toggle(MAP_NOTIFY, window))
            hides.append(toggle(UNMAP_NOTIFY, window))

        how = "xdotool key alt+shift+k" if args.xdotool else "XTEST alt+shift+k"
        for name, values in (("show (press to MapNotify)", shows),
                             ("hide (press to UnmapNotify)", hides)):
            values = sorted(v for v in values if v is not None)
            print(f"{name}, {how}: n={len(values)} median={statistics.median(values):.1f} ms "
                  f"p90={percentile(values, 90):.1f} ms max={values[-1]:.1f} ms")
        for lines in missed:
            print("a press that did not have its effect; the program printed last:\n  " +
                  "\n  ".join(lines))
    finally:
        for stop in reversed(stops):
            stop()
        shutil.rmtree(tmp, True)


if __name__ == "__main__":
    main()
