# `make run` starts the program, `make test` runs every test layer; both set up what is missing.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: deps check-deps build compile run test test-native test-asan test-unit test-browser test-e2e bench bench-jsc package screenshots fuzz clean

CONFIGURE_AND_BUILD = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && \
	cmake --build $(BUILD) -j $(JOBS)

# Installs what is missing (Debian packages through sudo, npm packages): only `make run`,
# `make test` and scripts/install-deps.sh install anything.
deps:
	@bash scripts/install-deps.sh

# Says what is missing, without installing it.
check-deps:
	@bash scripts/install-deps.sh --check

build: deps
	@$(CONFIGURE_AND_BUILD)

# The build for every other target: it installs nothing.
compile: check-deps
	@$(CONFIGURE_AND_BUILD)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	@ASAN_BUILD=$(ASAN_BUILD) bash scripts/test.sh $(BUILD)

# One layer of scripts/test.sh each.
test-native test-asan test-browser test-e2e: compile
	@ASAN_BUILD=$(ASAN_BUILD) bash scripts/test.sh $(BUILD) $(patsubst test-%,%,$@)

test-unit: check-deps
	@bash scripts/test.sh $(BUILD) unit

bench: compile
	@bash scripts/bench.sh $(BUILD)

# JavaScriptCore's settings compared on the whole workload; about half an hour.
bench-jsc: compile
	@bash bench/jsc/compare.sh $(BUILD)

# The program's Debian package, written into $(BUILD)/.
package: compile
	@cd $(BUILD) && cpack -G DEB

# Pictures of every window of the program into $(BUILD)/screenshots/, the user's guide's
# few into docs/images/.
screenshots: compile
	@KESTREL_BUILD_DIR=$(abspath $(BUILD)) node scripts/screenshots.mjs

# A few minutes of libFuzzer on the update parsers (FUZZ_SECONDS per target); not run by CI.
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@bash scripts/fuzz.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) dist
