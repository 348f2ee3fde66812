"""Builds the update-test variant of the program: the same sources, configured with
KESTRO_UPDATER_CONFIG pointing at a loopback update service and at an install path under /tmp.
The key compiled in is the committed test key of tests/fixtures/updater (test-only: it signs
nothing but the fixture package). Usable from ctest and from the e2e test itself."""
import argparse
import base64
import json
import os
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


def updater_entry():
    with open(os.path.join(FIXTURES, "test.pub"), "rb") as f:
        pubkey = base64.b64encode(f.read()).decode()
    return {"pubkey": pubkey, "endpoints": [ENDPOINT], "install_path": INSTALL_PATH}


def variant_dir(build_root):
    return os.path.join(build_root, "e2e-update-variant")


def binary(build_root):
    return os.path.join(variant_dir(build_root), "app", "kestro")


def build(build_root):
    """Configures (once) and builds the variant; quick when it is up to date."""
    out = variant_dir(build_root)
    os.makedirs(out, exist_ok=True)
    config = os.path.join(out, "updater.json")
    text = json.dumps(updater_entry(), indent=2) + "\n"
    old = None
    if os.path.exists(config):
        with open(config) as f:
            old = f.read()
    if old != text:
        with open(config, "w") as f:
            f.write(text)
    if not os.path.exists(os.path.join(out, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", out, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Debug", "-DKESTRO_BUILD_TESTS=OFF",
                        f"-DKESTRO_UPDATER_CONFIG={config}"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "--target", "kestro"], check=True,
                   stdout=subprocess.DEVNULL)
    return binary(build_root)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-root", required=True)
    print(build(parser.parse_args().build_root))
    sys.exit(0)
