#!/usr/bin/env python3
"""Start-up time to the loaded dashboard and the process tree's PSS after load, measured in one run,
alternating between the programs, under one Xvfb with the sample dashboard on the development
origin. Prints a table; asserts nothing.

    python3 bench/startup/startup.py [--runs 10] [--kestro build-release/app/kestro] [--chromium]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import DashboardServer, SessionBus, Xvfb, desktop_env, make_xdg  # noqa: E402

URL = "http://127.0.0.1:3410/"
LOADED = "Kestro main page loaded: "


def build_floor(tmp):
    out = os.path.join(tmp, "minimal_host")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", out, os.path.join(HERE, "minimal_host.c"), *flags],
                   check=True)
    return out


def tree_pids(root):
    pids, frontier = [root], [root]
    while frontier:
        pid = frontier.pop()
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            kids = []
        pids += kids
        frontier += kids
    return pids


def tree_pss_kib(root):
    total = 0
    for pid in tree_pids(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def wait_loaded(proc, out_path, timeout=60.0):
    """Time from launch to the page-load line; None when it never came."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open(out_path, encoding="utf-8", errors="replace") as f:
            if LOADED in f.read():
                return True
        if proc.poll() is not None:
            return False
        time.sleep(0.002)
    return False


def measure(cmd, env, tmp, loaded_check):
    out_path = os.path.join(tmp, "out.txt")
    with open(out_path, "w") as out:
        t0 = time.monotonic()
        proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.DEVNULL)
        ok = loaded_check(proc, out_path)
        elapsed = (time.monotonic() - t0) * 1000
        time.sleep(1.0)  # let the web process settle before reading memory
        pss = tree_pss_kib(proc.pid) / 1024
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return (elapsed if ok else None), pss


def chromium_loaded(server, since):
    def check(proc, out_path):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if len([r for r in server.reports("loaded")]) > since[0]:
                since[0] = len(server.reports("loaded"))
                return True
            if proc.poll() is not None:
                return False
            time.sleep(0.002)
        return False
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--kestro", default=os.path.join(ROOT, "build-release", "app", "kestro"))
    parser.add_argument("--chromium", action="store_true", help="also measure Chromium --app")
    args = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="kestro-bench-")
    xvfb = Xvfb()
    bus = SessionBus()
    server = DashboardServer(os.path.join(tmp, "server.log"))
    try:
        xdg, _ = make_xdg(tmp)
        # Compositing stays on: memory is measured as a user would run the programs.
        env = desktop_env(xvfb, bus, xdg, disable_compositing=False)
        programs = [("kestro", [args.kestro], lambda p, o: wait_loaded(p, o)),
                    ("minimal WebKitGTK host", [build_floor(tmp), URL], lambda p, o: wait_loaded(p, o))]
        seen = [0]
        if args.chromium:
            chromium = shutil.which("chromium")
            if not chromium:
                print("chromium is not installed; skipping it", file=sys.stderr)
            else:
                def chromium_cmd():
                    profile = tempfile.mkdtemp(prefix="chromium-", dir=tmp)
                    return [chromium, f"--app={URL}", f"--user-data-dir={profile}", "--no-sandbox",
                            "--no-first-run", "--disable-background-networking",
                            "--disable-component-update", "--disable-sync", "--disable-gpu",
                            "--disable-quic", "--no-default-browser-check"]
                programs.append(("Chromium --app", chromium_cmd, chromium_loaded(server, seen)))
        results = {name: ([], []) for name, _, _ in programs}
        for _ in range(args.runs):
            for name, cmd, check in programs:
                seen[0] = len(server.reports("loaded"))
                command = cmd() if callable(cmd) else cmd
                ms, pss = measure(command, env, tmp, check)
                if ms is not None:
                    results[name][0].append(ms)
                    results[name][1].append(pss)
        print(f"{'program':<26} {'runs':>4} {'start-up median ms':>19} {'PSS median MB':>14}")
        for name, (times, psss) in results.items():
            if times:
                print(f"{name:<26} {len(times):>4} {statistics.median(times):>19.0f} "
                      f"{statistics.median(psss):>14.1f}")
            else:
                print(f"{name:<26} {0:>4} {'(never loaded)':>19}")
    finally:
        server.stop()
        bus.stop()
        xvfb.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
