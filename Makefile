# `make run` starts the program, `make test` runs every test layer; both set up what is missing.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps build run test test-native test-asan test-unit test-browser test-e2e bench bench-jsc package screenshots fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@ASAN_BUILD=$(ASAN_BUILD) bash scripts/test.sh $(BUILD)

test-native: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build
	@bash scripts/test-asan.sh $(BUILD) $(ASAN_BUILD)

test-unit: deps
	@npx vitest run

test-browser: build
	@node --test --test-concurrency=4 tests/browser/

test-e2e: build
	@node --test --test-concurrency=1 tests/e2e/

bench: build
	@bash scripts/bench.sh $(BUILD)

# JavaScriptCore's settings compared on the whole workload; about half an hour.
bench-jsc: build
	@bash bench/jsc/compare.sh $(BUILD)

# The program's Debian package, written into $(BUILD)/.
package: build
	@cd $(BUILD) && cpack -G DEB

# Pictures of every window of the program into $(BUILD)/screenshots/, the user's guide's
# few into docs/images/.
screenshots: build
	@KESTREL_BUILD_DIR=$(abspath $(BUILD)) node scripts/screenshots.mjs

# A few minutes of libFuzzer on the update parsers (FUZZ_SECONDS per target); not run by CI.
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@bash scripts/fuzz.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) dist
