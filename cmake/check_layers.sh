#!/bin/sh
# check_layers.sh RULES ROOT: fails when a source file under ROOT includes
# against the layers in RULES, or when modules include each other in a cycle.
#
# RULES has one line per layer, lowest first, as cmake/layers.cmake writes it:
#   layer NAME paths PATH... uses LAYER...
# A PATH ending in "/" is a folder (its own files); any other is a file named
# without its extension. Every .h and .cpp file under the top folders the paths
# name must belong to a layer. A file may include its own layer's files and
# those of the layers its layer uses, directly or through others.
#
# A module is a header and its source (a/b.h and a/b.cpp): when a/b includes
# c/d and c/d includes a/b, directly or through others, neither can be built
# or understood without the other, so that is refused too, within a layer as
# across layers.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 RULES ROOT" >&2
  exit 2
fi
rules=$1
root=$2
[ -r "$rules" ] || { echo "$0: cannot read $rules" >&2; exit 2; }
rules=$(cd "$(dirname "$rules")" && pwd)/$(basename "$rules")
here=$(cd "$(dirname "$0")" && pwd)
cd "$root"

# The top folders the layers live in.
tops=$(awk '$1 == "layer" {
  for (i = 4; i <= NF && $i != "uses"; i++) { split($i, part, "/"); print part[1] }
}' "$rules" | sort -u)
files=$(for top in $tops; do
  if [ -d "$top" ]; then find "$top" -type f \( -name '*.h' -o -name '*.cpp' \); fi
done | sort)
[ -n "$files" ] || { echo "$0: no source files under $root for $rules" >&2; exit 2; }

# The rules, then the file list (to resolve includes), then each file.
printf '%s\n' $files | awk -v rules="$rules" -f "$here/layer_rules.awk" -f /dev/fd/3 - 3<<'AWK'
function dir_of(path) { return sub(/\/[^\/]*$/, "", path) ? path : "" }
# Path with its "." and ".." steps taken.
function normal(path,    n, i, step, out, depth_n) {
  n = split(path, step, "/")
  depth_n = 0
  for (i = 1; i <= n; i++) {
    if (step[i] == "" || step[i] == ".") continue
    if (step[i] == "..") { if (depth_n > 0) depth_n--; continue }
    out[++depth_n] = step[i]
  }
  path = ""
  for (i = 1; i <= depth_n; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function module_of(path) { sub(/\.[^.\/]*$/, "", path); return path }
function layer_of(path,    m, d) {
  m = module_of(path)
  if (m in file_layer) return file_layer[m]
  d = dir_of(path) "/"
  if (d in folder_layer) return folder_layer[d]
  return ""
}
function fail(message) { print message > "/dev/stderr"; failed = 1 }
# Depth-first search over modules; a module met again while on the path
# closes a cycle.
function visit(m,    i, n, next_m, j, text) {
  state[m] = 1
  path[++depth] = m
  n = edge_count[m]
  for (i = 1; i <= n; i++) {
    next_m = edge_to[m, i]
    if (state[next_m] == 1) {
      text = ""
      for (j = depth; j >= 1 && path[j] != next_m; j--) {}
      for (; j <= depth; j++)
        text = text "\n  " witness[path[j], (j < depth ? path[j + 1] : next_m)]
      fail("include cycle between modules:" text)
    } else if (state[next_m] == 0) {
      visit(next_m)
    }
  }
  depth--
  state[m] = 2
}
BEGIN { read_layer_rules(rules) }
# The file list, on standard input.
{ known[$0] = 1; sources[++source_count] = $0 }
END {
  for (s = 1; s <= source_count; s++) {
    file = sources[s]
    from = layer_of(file)
    if (from == "") {
      fail(file ": belongs to no layer (declare its folder in cmake/layers.cmake)")
      continue
    }
    number = 0
    while ((getline line < file) > 0) {
      number++
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*[<"]/) continue
      quoted = line ~ /^[ \t]*#[ \t]*include[ \t]*"/
      sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", line)
      sub(/[>"].*$/, "", line)
      target = ""
      if (normal(line) in known) target = normal(line)
      else if (quoted && (normal(dir_of(file) "/" line) in known))
        target = normal(dir_of(file) "/" line)
      if (target == "") continue  # the system or the standard library
      to = layer_of(target)
      if (!allowed(from, to))
        fail(file ":" number ": includes " target ", of layer " to \
             "; layer " from " may include only " allowed_list(from) " (cmake/layers.cmake)")
      a = module_of(file)
      b = module_of(target)
      if (a != b && !((a, b) in witness)) {
        witness[a, b] = file " includes " target
        edge_to[a, ++edge_count[a]] = b
      }
    }
    close(file)
  }
  for (s = 1; s <= source_count; s++) {
    m = module_of(sources[s])
    if (state[m] == 0) visit(m)
  }
  exit failed ? 1 : 0
}
AWK
