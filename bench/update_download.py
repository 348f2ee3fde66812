#!/usr/bin/env python3
"""Resident memory of the program while it downloads, verifies and installs a large update.

Builds (once) a Release variant of a source tree with a loopback update service and a throwaway
minisign key compiled in, serves a signed package of --mib MiB, lets the startup check find it,
accepts the offer and, once the package is installed, reads the program's own VmHWM (peak resident
set) from /proc; VmRSS just before the offer is accepted is the baseline. Prints the figures;
asserts nothing. Uses ports 3410 (dashboard) and 3418 (update service): run it in a private
network namespace.

    tests/e2e/isolated python3 bench/update_download.py --source . --build-dir build-bench-update
"""
import argparse
import base64
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

PORT = 3418
WORK = "/tmp/kestro-bench-update"
INSTALL_PATH = os.path.join(WORK, "install", "kestro")


def prepare_package(mib):
    """A random package and its signature by a key made for this benchmark only."""
    os.makedirs(WORK, exist_ok=True)
    pub, sec = os.path.join(WORK, "bench.pub"), os.path.join(WORK, "bench.key")
    if not os.path.exists(pub):
        subprocess.run(["minisign", "-G", "-W", "-f", "-p", pub, "-s", sec], check=True,
                       stdout=subprocess.DEVNULL)
    package = os.path.join(WORK, f"package-{mib}.bin")
    if not os.path.exists(package + ".minisig"):
        with open(package, "wb") as f:
            for _ in range(mib):
                f.write(os.urandom(1 << 20))
        subprocess.run(["minisign", "-S", "-s", sec, "-m", package], check=True,
                       stdout=subprocess.DEVNULL)
    with open(pub, "rb") as f:
        pubkey = base64.b64encode(f.read()).decode()
    return pubkey, package


def build(source, build_dir, pubkey):
    os.makedirs(build_dir, exist_ok=True)
    config = os.path.join(os.path.abspath(build_dir), "updater.json")
    entry = {"pubkey": pubkey, "endpoints": [f"http://127.0.0.1:{PORT}/latest.json"],
             "install_path": INSTALL_PATH}
    with open(config, "w") as f:
        json.dump(entry, f)
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
        subprocess.run(["cmake", "-S", source, "-B", build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DKESTRO_BUILD_TESTS=OFF",
                        f"-DKESTRO_UPDATER_CONFIG={config}", *launcher],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["nice", "cmake", "--build", build_dir, "--target", "kestro"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "app", "kestro")


def serve(package):
    with open(package + ".minisig", "rb") as f:
        signature = base64.b64encode(f.read()).decode()
    platform = f"linux-{os.uname().machine}"
    manifest = json.dumps({"version": "9.0.0", "platforms": {platform: {
        "url": f"http://127.0.0.1:{PORT}/package.bin", "signature": signature}}}).encode()
    size = os.path.getsize(package)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path == "/latest.json":
                self.send_response(200)
                self.send_header("Content-Length", str(len(manifest)))
                self.end_headers()
                self.wfile.write(manifest)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(package, "rb") as f:
                shutil.copyfileobj(f, self.wfile, 1 << 20)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def memory_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise RuntimeError(f"no {field} for {pid}")


def run_once(binary, package, tmp):
    shutil.rmtree(os.path.dirname(INSTALL_PATH), ignore_errors=True)
    os.makedirs(os.path.dirname(INSTALL_PATH))
    with open(INSTALL_PATH, "wb") as f:
        f.write(b"old program\n")
    xvfb, bus = harness.Xvfb(), harness.SessionBus()
    dashboard = harness.DashboardServer(os.path.join(tmp, "server.log"))
    xdg, _ = harness.make_xdg(tmp)
    env = harness.desktop_env(xvfb, bus, xdg)
    harness.KESTRO_BIN = binary
    program = harness.Program(env, (), tmp, "kestro")
    try:
        program.wait_line("Update available: 9.0.0", timeout=60)
        dialog = harness.wait_for(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Update Available$"], env=env,
            capture_output=True, text=True).stdout.split(), timeout=20, message="the offer")[0]
        before = memory_kib(program.proc.pid, "VmRSS")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, check=True)
        subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
        program.wait_line("Update download finished", timeout=600)
        size = os.path.getsize(package)
        harness.wait_for(lambda: os.path.getsize(INSTALL_PATH) == size, timeout=120,
                         message="the package installed")
        peak = memory_kib(program.proc.pid, "VmHWM")
        return before, peak
    finally:
        program.stop()
        dashboard.stop()
        bus.stop()
        xvfb.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=".")
    parser.add_argument("--build-dir", default="build-bench-update")
    parser.add_argument("--mib", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    pubkey, package = prepare_package(args.mib)
    binary = build(os.path.abspath(args.source), os.path.abspath(args.build_dir), pubkey)
    server = serve(package)
    try:
        for run in range(args.runs):
            tmp = tempfile.mkdtemp(prefix="kestro-bench-")
            try:
                before, peak = run_once(binary, package, tmp)
            finally:
                shutil.rmtree(tmp, ignore_errors=True)
            print(f"run {run + 1}: VmRSS before accepting {before / 1024:.1f} MiB, "
                  f"VmHWM after installing {peak / 1024:.1f} MiB "
                  f"({args.mib} MiB package)", flush=True)
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
