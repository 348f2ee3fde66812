# Two entry points for a new machine: `make run` and `make test`. Both install what they need.
# `make package` builds the Debian package and checks it with lintian;
# `make fuzz` and `make bench` run the fuzzers and the benchmarks.
BUILD_DIR ?= build
RELEASE_DIR ?= build-release

.PHONY: run test deps build package fuzz bench

deps:
	@bash scripts/install-deps

build: deps
	@bash scripts/build $(BUILD_DIR)

# Only the program: the tests are built by `make test` (and `make build`). The display is checked
# first: without one the build would be minutes for nothing.
run:
	@bash scripts/check-display
	@bash scripts/install-deps
	@KESTRO_TARGETS=kestro bash scripts/build $(BUILD_DIR)
	@bash scripts/run $(BUILD_DIR)

test: deps
	@bash scripts/test

# lintian is installed here only: the tests do not need it. The tree is configured every time, so
# one made before the hardening option gets it too (scripts/build configures a new tree only).
package:
	@bash scripts/install-deps lintian
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRO_BUILD_TESTS=OFF \
	  -DKESTRO_HARDEN=ON
	@bash scripts/build $(RELEASE_DIR)
	@cd $(RELEASE_DIR) && cpack -G DEB
	@bash scripts/lint-package $(RELEASE_DIR)

fuzz:
	@bash scripts/fuzz

bench:
	@bash scripts/bench
