#!/bin/sh
# check_layer_calls.sh RULES NM LAYER=LIBRARY...: fails when a layer's library
# refers to a function or variable that only a layer it does not use defines.
#
# The include check cannot see a function declared by hand ("void Reset_Menu();"
# in a file of a lower layer) and called; the linker of the whole program
# finds it and keeps quiet. So every build reads each layer's library with nm:
# a symbol one library leaves undefined must be defined by its own layer or by
# a layer it uses (RULES, as cmake/layers.cmake writes it, and check_layers.sh
# reads it); one that no layer defines is the system's (the C and C++
# libraries, libpng) and is not this check's business. A weak definition
# (an inline function, a template) counts as a definition; a weak undefined
# reference is no call.
set -eu

if [ $# -lt 3 ]; then
  echo "usage: $0 RULES NM LAYER=LIBRARY..." >&2
  exit 2
fi
rules=$1
nm=$2
shift 2
[ -r "$rules" ] || { echo "$0: cannot read $rules" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)

# Every library's symbols as "LAYER OBJECT TYPE NAME" lines; nm's POSIX format
# with -A puts "archive[object]: " before each "name type value size".
symbols=$(mktemp)
trap 'rm -f "$symbols" "$symbols.found"' EXIT
trap 'exit 1' INT TERM
for pair in "$@"; do
  layer=${pair%%=*}
  library=${pair#*=}
  case $layer in '' | "$pair") echo "$0: $pair is not LAYER=LIBRARY" >&2; exit 2 ;; esac
  "$nm" -A -P "$library" 2>/dev/null | awk -v layer="$layer" '
    $1 ~ /:$/ && NF >= 3 {
      object = $1
      sub(/:$/, "", object)
      sub(/^.*\[/, "", object)
      sub(/\]$/, "", object)
      print layer, object, $3, $2
    }' >>"$symbols" || { echo "$0: $nm cannot read $library" >&2; exit 2; }
done

demangle=cat
if command -v c++filt >/dev/null 2>&1; then demangle=c++filt; fi

awk -v rules="$rules" -f "$here/layer_rules.awk" -f /dev/fd/3 "$symbols" >"$symbols.found" 3<<'AWK' && status=0 || status=$?
BEGIN { read_layer_rules(rules) }
{
  layer = $1; object = $2; type = $3; name = $4
  if (type == "U") {
    wanted[++wanted_count] = layer SUBSEP object SUBSEP name
  } else if (type != "w" && type != "v") {
    defined[name, layer] = 1
    definers[name] = definers[name] (name in definers ? " " : "") layer
  }
}
END {
  for (k = 1; k <= wanted_count; k++) {
    split(wanted[k], part, SUBSEP)
    layer = part[1]; object = part[2]; name = part[3]
    if (!(name in definers)) continue
    n = split(definers[name], by, " ")
    ok = 0
    for (i = 1; i <= n; i++) if (allowed(layer, by[i])) ok = 1
    if (ok || ((layer, name) in told)) continue
    told[layer, name] = 1
    sub(/\.o(bj)?$/, "", object)
    # The name alone between tabs, for c++filt to make readable.
    print "layer " layer " (" object ") uses\t" name "\tof layer " by[1] \
      "; layer " layer " may use only " allowed_list(layer) " (cmake/layers.cmake)"
    failed = 1
  }
  exit failed ? 1 : 0
}
AWK
if [ $status -ne 0 ]; then
  # Each finding with its name readable, as the source spells it.
  while IFS='	' read -r before name after; do
    printf '%s %s, %s\n' "$before" "$(printf '%s\n' "$name" | $demangle)" "$after" >&2
  done <"$symbols.found"
fi
exit $status
