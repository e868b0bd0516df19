# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS       ?= $(shell nproc)
SAMPLE     := samples/sample.sqlite

.PHONY: all deps configure build run test test-format test-main test-asan test-fuzz bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDREL_UNITY=ON

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

$(SAMPLE): samples/sample.sql
	@if [ -f samples/sample.sql ]; then rm -f $@ && sqlite3 $@ < samples/sample.sql; fi

# The program and what it loads (its libraries, the dialect file, the help pages, the Access helper), not the
# tests and benchmarks that `make build` adds.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Sondrel
	@if [ -f samples/sample.sql ]; then $(MAKE) --no-print-directory $(SAMPLE); fi
	@args=""; [ -f $(SAMPLE) ] && args="$(SAMPLE)"; \
	if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD)/bin/Sondrel $$args; \
	else xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD)/bin/Sondrel $$args; fi

# The formatting check, then every label (unit, gui, db) in one build with the address, leak and
# undefined-behaviour sanitizers (build-asan), then each fuzz target for a bounded time.
test: deps
	@scripts/run-tests

test-format: deps
	@scripts/run-tests format

test-main: deps
	@scripts/run-tests main

test-asan: test-main

test-fuzz: deps
	@scripts/run-tests fuzz

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
