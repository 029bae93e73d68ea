# Two commands a newcomer needs: `make run` and `make test`. Each first installs
# what it lacks (packaging/install_tools.sh) and builds in a directory of its
# own, so neither can spoil the other's.
BUILD ?= build
RUN_BUILD ?= $(BUILD)-run
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
# Tests side by side: the real-terminal ones mostly wait, so many run at once;
# those that keep a core busy take one of the build's `cpu` slots each (one a
# core: test_resources.json in the build directory), so no more than JOBS of
# them run together.
TEST_JOBS ?= 32
TOOLS := packaging/install_tools.sh

# Every tree compiles through ccache where it is installed (install_tools.sh
# test installs it). Its cache is ccache's own (~/.cache/ccache), outside the
# clone; paths are taken relative to the clone and the build directory is left
# out of the hash, so clones at different paths share their compiled objects.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
endif

.PHONY: all configure build program program-bare run test check bench bench-host sanitize sanitize-build fuzz fuzz-build fuzz-tools web web-bench install package clean

all: build

# $(call configure,DIR,OPTIONS): configures DIR when it has no build system yet
# or the tools the build looks for changed since (installed or removed): the
# cached findings of the old ones go, the build tree stays.
define configure
@state="$$($(TOOLS) --state)"; \
	if [ ! -f $(1)/build.ninja ] && [ ! -f $(1)/Makefile ] || \
	   [ "$$state" != "$$(cat $(1)/tools-state 2>/dev/null)" ]; then \
	  rm -f $(1)/tools-state; \
	  cmake -S . -B $(1) $$(test -f $(1)/CMakeCache.txt || ! command -v ninja >/dev/null || echo -G Ninja) \
	    -U 'APPGEN_*' -U 'PNG_*' -U 'LIBTELNET_*' -U 'NETTLE_*' -U 'ZLIB_*' -U GTest_DIR -U CMAKE_CXX_COMPILER_LAUNCHER \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) $(2) && \
	  echo "$$state" > $(1)/tools-state; \
	fi
endef

# The build directory with the tests in it.
configure:
	@$(TOOLS) test
	$(call configure,$(BUILD),-DAPPGEN_TESTS=ON)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, in its own build directory without the tests.
program:
	@$(TOOLS) run
	$(call configure,$(RUN_BUILD),-DAPPGEN_TESTS=OFF)
	cmake --build $(RUN_BUILD) -j $(JOBS) --target appgen

# The program as a machine without the optional libraries builds it: libpng
# hidden from the build, so --png is left out (CI's check that every layer
# links what it uses whichever optional layers are made).
program-bare:
	@$(TOOLS) run
	$(call configure,$(BUILD)-bare,-DAPPGEN_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON)
	cmake --build $(BUILD)-bare -j $(JOBS) --target appgen

# Ctrl-C (status 130) is an ordinary way to quit: no make error for it.
run: program
	@$(RUN_BUILD)/appgen || { status=$$?; [ $$status -eq 130 ] || exit $$status; }

# Every test; a test whose tools are missing is reported as skipped, and its
# reason is printed after the summary.
test: build
	@status=0; ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS) || status=$$?; \
	  tests/skip_reasons.sh $(BUILD); exit $$status

# The fast loop: the unit tests alone (label unit), built and run; nothing
# that drives a real terminal or a browser, no web page.
check: configure
	cmake --build $(BUILD) -j $(JOBS) --target unit_tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

bench:
	@$(TOOLS) bench
	$(call configure,$(BUILD)-bench,-DCMAKE_BUILD_TYPE=Release -DAPPGEN_BENCH=ON -DAPPGEN_TESTS=OFF)
	cmake --build $(BUILD)-bench -j $(JOBS) --target appgen_bench appgen
	$(BUILD)-bench/appgen_bench

# appgen-host under load (as root): HOST_SESSIONS concurrent ssh sessions,
# then as many telnet sessions, each typing an application, then WEB_POSTS
# posts to the web receiver, WEB_CONCURRENCY at a time, on a throwaway host
# in a mount namespace. HOST_KINDS chooses which of the three run.
HOST_KINDS ?= ssh telnet web
HOST_SESSIONS ?= 10 25 50
WEB_POSTS ?= 2000
WEB_CONCURRENCY ?= 8
bench-host: program
	@$(TOOLS) host
	cmake --build $(RUN_BUILD) -j $(JOBS)
	@case " $(HOST_KINDS) " in *" ssh "* | *" telnet "*) \
	  HOST_KINDS="$(HOST_KINDS)" bench/host_bench.sh $(RUN_BUILD) $(HOST_SESSIONS) ;; esac
	@case " $(HOST_KINDS) " in *" web "*) \
	  bench/web_host_bench.sh $(RUN_BUILD) $(WEB_POSTS) $(WEB_CONCURRENCY) ;; esac

# Every test but the e2e ones (the real binary in a terminal, in real time):
# the unit tests, so only what they need is built (the e2e programs, not
# built, stand in ctest's list as *_NOT_BUILT, without a label).
sanitize: sanitize-build
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(TEST_JOBS) -L unit

# The sanitizer tree's build alone (.ci/run builds it while the tests run).
sanitize-build:
	@$(TOOLS) test
	$(call configure,$(BUILD)-sanitize,-DCMAKE_BUILD_TYPE=Debug -DAPPGEN_SANITIZE=ON)
	cmake --build $(BUILD)-sanitize -j $(JOBS) --target unit_tests

# libFuzzer targets, built with clang 15 or later (Debian's clang-16 is
# installed where none is) under AddressSanitizer and UndefinedBehaviorSanitizer,
# each run FUZZ_SECONDS from the seeds in fuzz/corpus/, JOBS of them side by
# side (one a core); any finding fails.
FUZZ_SECONDS ?= 30
# An input slower than this is a finding: far cursor moves make the viewer
# draw its 5000 rows, several seconds under the sanitizers on a busy machine.
FUZZ_TIMEOUT ?= 30
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*.cpp)))
fuzz-tools:
	@$(TOOLS) fuzz
# The targets built (.ci/run builds them while the tests run), then run.
fuzz-build: fuzz-tools
	$(call configure,$(BUILD)-fuzz,-DCMAKE_CXX_COMPILER=$$($(TOOLS) --fuzz-compiler) -DAPPGEN_FUZZ=ON -DAPPGEN_TESTS=OFF)
	CCACHE_EXTRAFILES=$(CURDIR)/fuzz/coverage_ignore.txt cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
fuzz: fuzz-build
	@cd $(BUILD)-fuzz && rm -f *.status *.log
	@for t in $(FUZZ_TARGETS); do mkdir -p $(BUILD)-fuzz/corpus/$$t fuzz/corpus/$$t; done
	@echo "fuzzing $(words $(FUZZ_TARGETS)) targets for $(FUZZ_SECONDS) s each, $(JOBS) at a time"
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(JOBS) -I @ sh -c '\
	  $(BUILD)-fuzz/@ -max_total_time=$(FUZZ_SECONDS) -timeout=$(FUZZ_TIMEOUT) -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)-fuzz/@- $(BUILD)-fuzz/corpus/@ fuzz/corpus/@ > $(BUILD)-fuzz/@.log 2>&1; \
	  echo $$? > $(BUILD)-fuzz/@.status; echo "done: @ (status $$(cat $(BUILD)-fuzz/@.status))"'
	@failed=""; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; cat $(BUILD)-fuzz/$$t.log; \
	  [ "$$(cat $(BUILD)-fuzz/$$t.status 2>/dev/null)" = 0 ] || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found something in:$$failed"; exit 1; fi

# The web edition: one self-contained page, $(WEB_BUILD)/appgen.html, made by
# Debian's emscripten (emcc needs Debian's node modules on NODE_PATH).
WEB_BUILD ?= build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs
web:
	@$(TOOLS) web
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $$(test -f $(WEB_BUILD)/CMakeCache.txt || \
	  ! command -v ninja >/dev/null || echo -G Ninja) -DCMAKE_BUILD_TYPE=Release -DAPPGEN_TESTS=OFF $(LAUNCHER)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target appgen_web
	@ls -l $(WEB_BUILD)/appgen.html

# The web edition at rest in Debian's chromium: CPU at the menu and in a form.
web-bench: web
	@$(TOOLS) browser
	node bench/web_idle_bench.js $(WEB_BUILD)/appgen.html

# A stripped program, its manual page and its documents under PREFIX
# (default /usr/local): everything the run tree makes, so also the telnet
# entrance and the web receiver where their libraries were found.
install: program
	cmake --build $(RUN_BUILD) -j $(JOBS)
	cmake --install $(RUN_BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package appgen_VERSION_ARCH.deb, here, built with Debian's
# build flags (hardening), always with --png, telnet and the web receiver
# (libpng, libtelnet and nettle are installed where missing) and the web
# edition's page for appgen-host enable --web (make web
# first), and checked with lintian when it is installed.
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package: web
	@$(TOOLS) run package
	cmake -S . -B $(BUILD)-package $$(test -f $(BUILD)-package/CMakeCache.txt || \
	  ! command -v ninja >/dev/null || echo -G Ninja) -DCMAKE_BUILD_TYPE=None -DAPPGEN_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DAPPGEN_PNG_REQUIRED=ON -DAPPGEN_TELNET_REQUIRED=ON \
	  -DAPPGEN_RECEIVER_REQUIRED=ON \
	  -DAPPGEN_WEB_PAGE_BUILT=$(abspath $(WEB_BUILD)/appgen.html) \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(BUILD)-package -j $(JOBS)
	rm -f $(BUILD)-package/appgen_*.deb
	cd $(BUILD)-package && cpack -G DEB
	cp $(BUILD)-package/appgen_*.deb .
	@if command -v lintian >/dev/null; then lintian --fail-on error appgen_*.deb; fi

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BUILD)-bare $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-package $(WEB_BUILD)
