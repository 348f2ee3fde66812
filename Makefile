# Two entry points for a new machine: `make run` and `make test`. Both install what they need.
BUILD_DIR ?= build

.PHONY: run test deps build

deps:
	@bash scripts/install-deps

build: deps
	@bash scripts/build $(BUILD_DIR)

run: build
	@bash scripts/run $(BUILD_DIR)

test: deps
	@bash scripts/test
