#!/bin/sh
# layer_calls_test.sh SOURCE_DIR GENERATOR COMPILER: a small program in layers
# (fixture/), built with the build's own layer rules, builds as it is; with a
# function or variable of a layer its caller's layer does not use declared by
# hand and used, its build stops with both layers and the name said.
set -eu
source_dir=$1
generator=$2
compiler=$3
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
trap 'exit 1' INT TERM

cp -R "$source_dir/tests/layers/fixture/." "$copy"
build() {
  cmake --build "$copy/build" >"$copy/build.log" 2>&1
}
cmake -S "$copy" -B "$copy/build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
  -DAPPGEN_LAYER_TARGETS="$source_dir/cmake/layer_targets.cmake" >"$copy/configure.log" 2>&1 ||
  { cat "$copy/configure.log"; echo "FAIL: the fixture does not configure"; exit 1; }
build || { cat "$copy/build.log"; echo "FAIL: the fixture as it is does not build"; exit 1; }

failures=0
# Each case: the file the lines go at the end of | the lines | what the build says.
while IFS='|' read -r file lines expected; do
  [ -n "$file" ] || continue
  cp "$copy/$file" "$copy/saved"
  printf '%s\n' "$lines" >>"$copy/$file"
  if build; then
    echo "FAIL: $file with \"$lines\" built"
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" "$copy/build.log"; then
    echo "FAIL: $file with \"$lines\": expected \"$expected\" in:"
    cat "$copy/build.log"
    failures=$((failures + 1))
  elif grep -q "undefined reference" "$copy/build.log"; then
    echo "FAIL: $file with \"$lines\" got as far as the linker:"
    cat "$copy/build.log"
    failures=$((failures + 1))
  fi
  cp "$copy/saved" "$copy/$file"
done <<'CASES'
base/base.cpp|int Top_Value(); int Planted() { return Top_Value(); }|layer base (base.cpp) uses Top_Value(), of layer top; layer base may use only base (cmake/layers.cmake)
left/left.cpp|int Right_Value(); int Planted() { return Right_Value(); }|layer left (left.cpp) uses Right_Value(), of layer right; layer left may use only left, base
right/right.cpp|extern int Top_Count; int Planted() { return Top_Count; }|layer right (right.cpp) uses Top_Count, of layer top
CASES

build || { cat "$copy/build.log"; echo "FAIL: the fixture does not build again once the calls are gone"; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "the fixture builds, and its build refuses each call planted against the layers"
