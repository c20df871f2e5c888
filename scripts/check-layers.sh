#!/usr/bin/env bash
# Fails when a file under src/ includes a file of a higher layer, or when core code includes Qt.
# The layers, lowest first. A path's layer is its top folder under src/, except that every ui/
# subfolder and src/windows/ form the Qt layer "ui".
set -euo pipefail
LAYERS=(foundation imaging focus stacking workbench ui app)

cd "$(dirname "$0")/../src"

rank() {
  local path="$1" i
  case "$path" in
    */ui/*|windows/*) path="ui/" ;;
  esac
  local top="${path%%/*}"
  for i in "${!LAYERS[@]}"; do
    if [ "${LAYERS[$i]}" = "$top" ]; then echo "$i"; return; fi
  done
  echo -1
}

fail=0
while IFS= read -r -d '' file; do
  rel="${file#./}"
  own=$(rank "$rel")
  if [ "$own" -lt 0 ]; then
    echo "layer check: $rel lies in no known layer"; fail=1; continue
  fi
  while IFS= read -r inc; do
    r=$(rank "$inc")
    [ "$r" -lt 0 ] && continue   # not one of ours
    if [ "$r" -gt "$own" ]; then
      echo "layer check: $rel ($(printf '%s' "${LAYERS[$own]}")) includes $inc (${LAYERS[$r]})"
      fail=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  if [ "$own" -lt "$(rank ui/)" ] && grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    echo "layer check: core file $rel includes a Qt header"; fail=1
  fi
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$fail" -ne 0 ]; then
  echo "layer check failed (order: ${LAYERS[*]})"
  exit 1
fi
echo "layer check passed"
