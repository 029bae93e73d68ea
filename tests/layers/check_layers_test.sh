#!/bin/sh
# check_layers_test.sh RULES ROOT: the layer check passes on the source tree
# as it is, and fails on a copy of it with one include planted against the
# layers, naming the file, the include and the rule.
set -eu
rules=$1
root=$2
check=$root/cmake/check_layers.sh
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT INT TERM

sh "$check" "$rules" "$root" || { echo "FAIL: the check refuses the source tree"; exit 1; }

# The layers' source files, copied: those under the top folders of the
# table's paths.
tops=$(awk '$1 == "layer" {
  for (i = 4; i <= NF && $i != "uses"; i++) { split($i, part, "/"); print part[1] }
}' "$rules" | sort -u)
# shellcheck disable=SC2086
(cd "$root" && find $tops -type f \( -name '*.h' -o -name '*.cpp' \) | tar -cf - -T -) |
  (cd "$copy" && tar -xf -)
sh "$check" "$rules" "$copy" || { echo "FAIL: the check refuses the copy"; exit 1; }

failures=0
# Each case: the file the line goes at the end of | the line | what the
# message says (@LINE@: the line's number).
while IFS='|' read -r file line expected; do
  [ -n "$file" ] || continue
  saved=$(mktemp)
  if [ -f "$copy/$file" ]; then cp "$copy/$file" "$saved"; else : > "$saved"; fi
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$line" >> "$copy/$file"
  at=$(wc -l < "$copy/$file" | tr -d ' ')
  expected=$(printf '%s' "$expected" | sed "s/@LINE@/$at/")
  if output=$(sh "$check" "$rules" "$copy" 2>&1); then
    echo "FAIL: $file with $line passed the check"
    failures=$((failures + 1))
  elif ! printf '%s\n' "$output" | grep -qF -- "$expected"; then
    echo "FAIL: $file with $line: expected \"$expected\" in:"
    printf '%s\n' "$output"
    failures=$((failures + 1))
  fi
  if [ -s "$saved" ]; then cp "$saved" "$copy/$file"; else rm -f "$copy/$file"; fi
  rm -f "$saved"
done <<'EOF'
fields/field_editor.cpp|#include "shell/menu.h"|fields/field_editor.cpp:@LINE@: includes shell/menu.h, of layer shell; layer fields may include only fields, platform, images, screen
fields/field_editor.cpp|#include <shell/menu.h>|includes shell/menu.h, of layer shell
fields/field_editor.cpp|#include "../shell/menu.h"|includes shell/menu.h, of layer shell
screen/video.h|#include "forms/forms.h"|screen/video.h:@LINE@: includes forms/forms.h
platform/pc.cpp|#include "platform/terminal/renderer.h"|includes platform/terminal/renderer.h, of layer terminal_host; layer platform may include only platform (
platform/png/png_picture.cpp|#include "platform/web/web_host.h"|of layer web_host; layer png may include only png, platform, display
platform/terminal/renderer.cpp|#include "platform/web/web_host.h"|of layer web_host; layer terminal_host may include only
platform/pc.cpp|#include "platform/display/colours.h"|of layer display; layer platform may include only platform (
platform/png/png_picture.h|#include "platform/terminal/renderer.h"|of layer terminal_host; layer png may include only
platform/web/web_host.cpp|#include "platform/terminal/renderer.h"|of layer terminal_host; layer web_host may include
platform/terminal/renderer.cpp|#include "shell/appgen.h"|of layer shell; layer terminal_host
shell/menu.cpp|#include "platform/terminal/terminal_main.cpp"|of layer terminal_main
shell/appgen.cpp|#include "shell/answers_command.h"|of layer answers; layer shell
platform/text_file.cpp|#include "platform/runtime.h"|include cycle between modules:
fields/engine_error.cpp|#include "fields/field_editor.h"|fields/field_editor.cpp includes fields/engine_error.h
screen/extra/helper.h|#pragma once|screen/extra/helper.h: belongs to no layer
EOF

[ "$failures" -eq 0 ] || exit 1
echo "the layer check passes on the tree and refuses each planted include"
