#!/usr/bin/env python3
"""Page-command round trips through the real bridge: the program on the sample dashboard under
Xvfb, N sequential kestroDesktop.core.invoke calls timed in the page with performance.now().
Prints the median and the 99th percentile in microseconds; asserts nothing.

    KESTRO_BIN=build/app/kestro python3 bench/command_roundtrip.py [-n 1000]

The dashboard is served cross-origin isolated, so that performance.now() is fine-grained (WebKit
rounds it to whole milliseconds otherwise). Uses port 3410, like the end-to-end tests.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

# Runs in the page; answers the round-trip times in milliseconds.
ROUND_TRIPS = """(async function () {
  var k = window.kestroDesktop, times = [];
  for (var i = 0; i < 50; i++) await k.core.invoke(%(cmd)s, %(args)s);
  for (var i = 0; i < %(n)d; i++) {
    var t0 = performance.now();
    await k.core.invoke(%(cmd)s, %(args)s);
    times.push(performance.now() - t0);
  }
  return {isolated: self.crossOriginIsolated, times: times};
})()"""

CASES = [
    ("show_window", "'show_window'", "{}"),
    # The cheapest call of a command set: the bridge alone, without any window work.
    ("plugin:event|unlisten", "'plugin:event|unlisten'", "{event: 'x', eventId: 0}"),
]


class IsolatedServer(harness.DashboardServer):
    def __init__(self, log_path, port=3410):
        self.log_path = log_path
        self.port = port
        self.proc = subprocess.Popen(
            [sys.executable, harness.SERVER, "--port", str(port), "--log", log_path, "--isolated"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_for(lambda: _port_open(port), message=f"the dashboard server on {port}")


def _port_open(port):
    import socket
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


def page_eval(server, expression, timeout):
    ident = f"b{time.monotonic_ns()}"
    server.act({"eval": expression, "id": ident})
    return harness.wait_for(lambda: next((r for r in server.reports("eval")
                                          if r.get("id") == ident), None),
                            timeout=timeout, interval=0.2, message="the page's answer")


def percentile(sorted_values, p):
    index = min(len(sorted_values) - 1, max(0, round(p / 100 * len(sorted_values)) - 1))
    return sorted_values[index]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", type=int, default=1000)
    args = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="kestro-bench-")
    stops = []
    try:
        xvfb = harness.Xvfb()
        stops.append(xvfb.stop)
        bus = harness.SessionBus()
        stops.append(bus.stop)
        server = IsolatedServer(os.path.join(tmp, "server.log"))
        stops.append(server.stop)
        xdg, _ = harness.make_xdg(tmp)
        env = harness.desktop_env(xvfb, bus, xdg)
        program = harness.Program(env, (), tmp)
        stops.append(program.stop)
        program.wait_line("Kestro main page loaded: ")
        time.sleep(2.5)  # past the delayed first show

        for name, cmd, cmd_args in CASES:
            report = page_eval(server, ROUND_TRIPS % {"cmd": cmd, "args": cmd_args, "n": args.n},
                               timeout=600)
            if not report.get("ok"):
                print(f"{name}: failed: {report.get('error')}")
                continue
            times = sorted(t * 1000 for t in report["value"]["times"])
            note = "" if report["value"]["isolated"] else " (coarse timer: page not isolated)"
            print(f"{name}: n={len(times)} median={statistics.median(times):.0f} us "
                  f"p99={percentile(times, 99):.0f} us{note}")
    finally:
        for stop in reversed(stops):
            stop()
        shutil.rmtree(tmp, True)


if __name__ == "__main__":
    main()
