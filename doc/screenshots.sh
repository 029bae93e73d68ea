#!/usr/bin/env bash
# Makes the README's pictures, doc/menu.png and doc/form.png, with appgen's
# own VGA picture: the program runs on the headless host (the intro passes in
# virtual time) and its frames at the menu and in the filled-in personal info
# form are drawn as the VGA and the web page draw them.
#
# usage: doc/screenshots.sh [BUILD_DIRECTORY]   (default: build)
# Needs a configured build directory with libpng found (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "screenshots: no build in $build (make build first)" >&2; exit 1; }
cmake --build "$build" --target appgen_screenshots
"$build/appgen_screenshots" doc
