#!/usr/bin/env bash
# Installs the Debian packages a make target needs and this machine lacks, so
# that `make run`, `make test`, `make web`, `make fuzz`, `make bench`,
# `make web-bench` and `make package` work on a fresh Debian 12 machine with
# nothing done by hand; .ci/run uses it too.
#
#   packaging/install_tools.sh SET...   SET: run test web fuzz bench browser package host
#                                       spreadsheet
#                                       (browser: chromium, its headless shell,
#                                       node and the npm packages of the
#                                       browser tests, for make web-bench;
#                                       package: what the .deb needs besides run's:
#                                       CPack's tools, libpng for --png,
#                                       libtelnet for telnet and nettle for
#                                       the web receiver;
#                                       host: make bench-host's ssh, sshd, sudo, tmux, bc,
#                                       nginx, fcgiwrap, curl, nettle, telnet,
#                                       openbsd-inetd)
#   packaging/install_tools.sh --state  one line per tool the build looks for
#                                       (the Makefile configures again when it changes)
#
# As root it runs apt-get, otherwise sudo apt-get where there is sudo; else it
# prints the one command to run and fails before anything is built.
# APPGEN_INSTALL=no installs nothing: the tests whose tools are missing are
# then reported as skipped, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."

# The oldest Node.js the browser tests run on (their playwright-core).
node_wanted=20

has() { command -v "$1" >/dev/null 2>&1; }
node_major() { node --version 2>/dev/null | sed -n 's/^v\([0-9]*\).*/\1/p'; }
# GoogleTest: Debian's libraries, or the sources of its googletest package
# (the build compiles them where the libraries are missing).
has_googletest() {
  [ -f /usr/src/googletest/CMakeLists.txt ] ||
    { [ -f /usr/include/gtest/gtest.h ] && [ -f /usr/include/gmock/gmock.h ]; }
}
# clang 15 or later with its libFuzzer runtime (older ones lack the C++20
# library features the code uses with GCC's library).
fuzz_compiler() {
  local v
  for v in 18 17 16 15; do
    if has clang++-$v && [ -f "$(clang++-$v -print-runtime-dir 2>/dev/null)/libclang_rt.fuzzer-x86_64.a" ]; then
      echo clang++-$v
      return
    fi
  done
  return 1
}
web_modules_current() {
  [ -f tests/web/node_modules/playwright-core/package.json ] &&
    [ -f tests/web/node_modules/puppeteer-core/package.json ] &&
    [ tests/web/node_modules/.package-lock.json -nt tests/web/package-lock.json ]
}

if [ "${1:-}" = --state ]; then
  for tool in cmake ninja g++ ccache tmux groff emcmake node chromium chromium-headless-shell firefox-esr; do
    echo "$tool $(command -v $tool || echo -)"
  done
  echo "node $(node_major || true)"
  for f in /usr/include/png.h /usr/include/libtelnet.h /usr/include/nettle/sha2.h /usr/include/nlohmann/json.hpp /usr/include/gtest/gtest.h /usr/include/gmock/gmock.h \
    /usr/src/googletest/CMakeLists.txt tests/web/node_modules/playwright-core/package.json \
    tests/web/node_modules/puppeteer-core/package.json; do
    [ -e "$f" ] && echo "file $f"
  done
  exit 0
fi
if [ "${1:-}" = --fuzz-compiler ]; then
  fuzz_compiler
  exit
fi

need=()
want() { # PACKAGE, unless the check that follows passes
  local package=$1
  shift
  "$@" || need+=("$package")
}
for set in "$@"; do
  case $set in
    run | test | web | fuzz | bench)
      want cmake has cmake
      want g++ has g++
      want make has make
      want ninja-build has ninja
      ;;&
    run | test | fuzz | bench)
      # appgen --answers --json; header-only, so not needed to run the program.
      want nlohmann-json3-dev test -f /usr/include/nlohmann/json.hpp
      ;;&
    test)
      # The compiler cache every build tree of the Makefile uses where it is
      # installed (its cache stays in ~/.cache/ccache, outside the clone).
      want ccache has ccache
      want googletest has_googletest
      want tmux has tmux
      # The ssh hosting test runs its own sshd on a free port; its sessions
      # deliver through sudo.
      want openssh-server test -x /usr/sbin/sshd
      want openssh-client has ssh
      want sudo test -x /usr/bin/sudo
      # The web receiver (its SHA-256 from nettle, found through pkg-config)
      # and its tests; the host's runs nginx and fcgiwrap of its own.
      want nettle-dev test -f /usr/include/nettle/sha2.h
      want nginx test -x /usr/sbin/nginx
      want fcgiwrap test -x /usr/sbin/fcgiwrap
      want curl has curl
      want groff-base has groff
      want libpng-dev test -f /usr/include/png.h
      # Socket doors and the telnet entrance, and their tests: libtelnet
      # (found through pkg-config), Debian's telnet client, and an inetd
      # for the host's telnet entrance where systemd does not run.
      want libtelnet-dev test -f /usr/include/libtelnet.h
      want pkg-config has pkg-config
      want telnet has telnet
      want openbsd-inetd test -x /usr/sbin/inetd
      # The browser tests' run in Firefox.
      want firefox-esr has firefox-esr
      ;;&
    test | web)
      want emscripten has emcmake
      # Bundles the page's script modules into the page.
      want esbuild has esbuild
      ;;&
    test | browser)
      want chromium has chromium
      # The browser scenarios' Chromium: the headless shell, without a window.
      want chromium-headless-shell has chromium-headless-shell
      want nodejs has node
      want npm has npm
      ;;
    host)
      want openssh-server test -x /usr/sbin/sshd
      want openssh-client has ssh
      want sudo test -x /usr/bin/sudo
      want tmux has tmux
      want bc has bc
      want nginx test -x /usr/sbin/nginx
      want fcgiwrap test -x /usr/sbin/fcgiwrap
      want curl has curl
      want nettle-dev test -f /usr/include/nettle/sha2.h
      want pkg-config has pkg-config
      # Its telnet sessions: the entrance, the client and the inetd that serves it.
      want libtelnet-dev test -f /usr/include/libtelnet.h
      want telnet has telnet
      want openbsd-inetd test -x /usr/sbin/inetd
      ;;
    # LibreOffice Calc without its desktop parts, for the spreadsheet test
    # (CI's: about 270 MB, so make test leaves it to the developer).
    spreadsheet) want libreoffice-calc-nogui has soffice ;;
    fuzz) want "clang-16 libclang-rt-16-dev" fuzz_compiler >/dev/null ;;&
    bench) want libbenchmark-dev test -f /usr/include/benchmark/benchmark.h ;;&
    # CPack's Debian generator reads the binaries' types with file(1); the
    # build flags come from dpkg-buildflags; the package always has --png,
    # telnet and the web receiver.
    package)
      want file has file
      want dpkg-dev has dpkg-buildflags
      want libpng-dev test -f /usr/include/png.h
      want libtelnet-dev test -f /usr/include/libtelnet.h
      want nettle-dev test -f /usr/include/nettle/sha2.h
      want pkg-config has pkg-config
      ;;
    run | test | web | fuzz | bench | browser | host | spreadsheet) ;;
    *)
      echo "install_tools.sh: unknown set '$set' (run, test, web, fuzz, bench, browser, package, host, spreadsheet)" >&2
      exit 2
      ;;
  esac
done
read -ra need <<<"${need[*]:-}"

if [ ${#need[@]} -gt 0 ]; then
  # Without recommends: emscripten's and the browsers' bring services and desktop parts.
  command="apt-get install -y --no-install-recommends ${need[*]}"
  if [ "${APPGEN_INSTALL:-yes}" = no ]; then
    echo "appgen: not installing (APPGEN_INSTALL=no): ${need[*]}; what needs them is skipped" >&2
  elif ! has apt-get; then
    echo "appgen: missing ${need[*]} (Debian package names): install them, or run with APPGEN_INSTALL=no to skip what needs them" >&2
    exit 1
  else
    sudo=()
    if [ "$(id -u)" != 0 ]; then
      if ! has sudo; then
        echo "appgen: missing packages; as root run: $command" >&2
        exit 1
      fi
      sudo=(sudo)
    fi
    echo "appgen: installing ${need[*]}"
    # openssh-server, nginx, fcgiwrap and openbsd-inetd are for the tests,
    # which start their own: Debian's policy-rc.d keeps their services from
    # starting while they are installed, and they are left disabled. A policy-rc.d that was there
    # already stays.
    server=no policy=no
    for package in openssh-server nginx fcgiwrap openbsd-inetd; do
      [[ " ${need[*]} " == *" $package "* ]] && server=yes
    done
    if [ $server = yes ] && [ ! -e /usr/sbin/policy-rc.d ]; then
      printf '#!/bin/sh\n# appgen: no service starts while tools are installed\nexit 101\n' |
        "${sudo[@]}" tee /usr/sbin/policy-rc.d >/dev/null
      "${sudo[@]}" chmod 755 /usr/sbin/policy-rc.d
      policy=yes
    fi
    status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null || status=$?
    [ $status -ne 0 ] || "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
      --no-install-recommends "${need[@]}" </dev/null || status=$?
    [ $policy = no ] || "${sudo[@]}" rm -f /usr/sbin/policy-rc.d
    if [ $server = yes ] && [ $status -eq 0 ]; then
      if has deb-systemd-helper; then
        "${sudo[@]}" deb-systemd-helper disable ssh.service ssh.socket nginx.service \
          fcgiwrap.service fcgiwrap.socket inetd.service >/dev/null 2>&1 || true
      fi
      for service in ssh nginx fcgiwrap openbsd-inetd; do
        "${sudo[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
      done
    fi
    [ $status -eq 0 ] || exit $status
  fi
fi

# The browser tests' npm packages, once node is new enough for them.
if [[ " $* " == *" test "* || " $* " == *" browser "* ]] && has node && [ "${APPGEN_INSTALL:-yes}" != no ]; then
  if [ "$(node_major)" -lt $node_wanted ] 2>/dev/null; then
    echo "appgen: node $(node --version) is too old for the browser tests (playwright-core needs" \
      "Node.js $node_wanted or later; Debian 12's own is 18): they are skipped until it is installed" >&2
  elif ! web_modules_current; then
    echo "appgen: installing the browser tests' npm packages (npm ci --prefix tests/web)"
    npm ci --prefix tests/web --no-audit --no-fund
  fi
fi
