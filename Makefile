# Two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CONFIGURE = cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all configure build program run test bench sanitize fuzz web web-bench install package clean

all: build

# The build directory with the tests in it (they need GoogleTest).
configure:
	@grep -qs '^APPGEN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DAPPGEN_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone: a new build directory is configured without the tests.
program:
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DAPPGEN_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target appgen

# Ctrl-C (status 130) is an ordinary way to quit: no make error for it.
run: program
	@$(BUILD)/appgen || { status=$$?; [ $$status -eq 130 ] || exit $$status; }

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B $(BUILD)-bench $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DAPPGEN_BENCH=ON \
	  -DAPPGEN_TESTS=OFF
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
	  -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DAPPGEN_FUZZ=ON -DAPPGEN_TESTS=OFF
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
	  -DAPPGEN_TESTS=OFF
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target appgen_web
	@ls -l $(WEB_BUILD)/appgen.html

# The web edition at rest in Debian's chromium: CPU at the menu and in a form.
web-bench: web
	node bench/web_idle_bench.js $(WEB_BUILD)/appgen.html

# A stripped program, its manual page and its documents under PREFIX
# (default /usr/local).
install: program
	cmake --build $(BUILD) -j $(JOBS) --target appgen_docs
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package appgen_VERSION_ARCH.deb, here, built with Debian's
# build flags (hardening) and checked with lintian when it is installed.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	cmake -S . -B $(BUILD)-package $(GENERATOR) -DCMAKE_BUILD_TYPE=None -DAPPGEN_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(BUILD)-package -j $(JOBS)
	rm -f $(BUILD)-package/appgen_*.deb
	cd $(BUILD)-package && cpack -G DEB
	cp $(BUILD)-package/appgen_*.deb .
	@if command -v lintian >/dev/null; then lintian --fail-on error appgen_*.deb; fi

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-package $(WEB_BUILD)
