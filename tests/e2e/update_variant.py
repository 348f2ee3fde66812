"""Builds the update-test variants of the program: the same sources, configured with
KESTRO_UPDATER_CONFIG. The main variant points at a loopback update service and at an install
path under /tmp; the untrusted one has only a plain-http endpoint on another host, which the
updater refuses. The key compiled in is the committed test key of tests/fixtures/updater
(test-only: it signs nothing but the fixture package). Usable from ctest and from the e2e test
itself."""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "updater")
# Fixed at build time, since the configuration is compiled in.
UPDATE_PORT = 3417
INSTALL_DIR = "/tmp/kestro-e2e-update"
INSTALL_PATH = os.path.join(INSTALL_DIR, "kestro")
ENDPOINT = (f"http://127.0.0.1:{UPDATE_PORT}/{{{{target}}}}/{{{{arch}}}}/{{{{current_version}}}}"
            "/latest.json")


UNTRUSTED_ENDPOINT = "http://updates.example.test/{{target}}/{{arch}}/latest.json"
MAIN, UNTRUSTED = "e2e-update-variant", "e2e-update-variant-untrusted"


def test_pubkey():
    with open(os.path.join(FIXTURES, "test.pub"), "rb") as f:
        return base64.b64encode(f.read()).decode()


def updater_entry(name=MAIN):
    endpoint = UNTRUSTED_ENDPOINT if name == UNTRUSTED else ENDPOINT
    return {"pubkey": test_pubkey(), "endpoints": [endpoint], "install_path": INSTALL_PATH}


def variant_dir(build_root, name=MAIN):
    return os.path.join(build_root, name)


def binary(build_root, name=MAIN):
    return os.path.join(variant_dir(build_root, name), "app", "kestro")


def build(build_root, name=MAIN):
    """Configures (once) and builds a variant; quick when it is up to date."""
    out = variant_dir(build_root, name)
    os.makedirs(out, exist_ok=True)
    config = os.path.join(out, "updater.json")
    text = json.dumps(updater_entry(name), indent=2) + "\n"
    old = None
    if os.path.exists(config):
        with open(config) as f:
            old = f.read()
    if old != text:
        with open(config, "w") as f:
            f.write(text)
    # The variants differ in one generated header: with the build folder left out of ccache's
    # hash, the second one reuses the first one's objects.
    env = {**os.environ, "CCACHE_NOHASHDIR": "1"}
    if not os.path.exists(os.path.join(out, "CMakeCache.txt")):
        launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
        subprocess.run(["cmake", "-S", ROOT, "-B", out, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Debug", "-DKESTRO_BUILD_TESTS=OFF",
                        f"-DKESTRO_UPDATER_CONFIG={config}", *launcher],
                       check=True, stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["cmake", "--build", out, "--target", "kestro"], check=True,
                   stdout=subprocess.DEVNULL, env=env)
    return binary(build_root, name)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-root", required=True)
    root = parser.parse_args().build_root
    for variant in (MAIN, UNTRUSTED):
        print(build(root, variant))
    sys.exit(0)
