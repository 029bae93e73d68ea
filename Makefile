# Two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all configure build run test bench sanitize fuzz web install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/appgen

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DAPPGEN_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS) --target appgen_bench appgen
	$(BUILD)-bench/appgen_bench

# Every test but the e2e ones (the real binary in a terminal, in real time).
sanitize:
	cmake -S . -B $(BUILD)-sanitize $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DAPPGEN_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS) -LE e2e

# libFuzzer targets, each run FUZZ_SECONDS from the seeds in fuzz/corpus/.
# They need clang 15 or later (std::source_location with GCC's library).
FUZZ_SECONDS ?= 30
FUZZ_CXX ?= $(firstword $(foreach c,clang++-18 clang++-17 clang++-16 clang++-15 clang++,$(shell command -v $(c) 2>/dev/null)))
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*.cpp)))
fuzz:
	cmake -S . -B $(BUILD)-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DAPPGEN_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@for t in $(FUZZ_TARGETS); do \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  mkdir -p $(BUILD)-fuzz/corpus/$$t fuzz/corpus/$$t; \
	  $(BUILD)-fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)-fuzz/$$t- $(BUILD)-fuzz/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

# The web edition: one self-contained page, $(WEB_BUILD)/appgen.html, made by
# Debian's emscripten (emcc needs Debian's node modules on NODE_PATH).
WEB_BUILD ?= build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs
web:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CROSSCOMPILING_EMULATOR="$$(command -v node);--no-experimental-fetch"
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target appgen_web
	@ls -l $(WEB_BUILD)/appgen.html

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(WEB_BUILD)
