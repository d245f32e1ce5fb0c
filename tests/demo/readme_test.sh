#!/bin/bash
# The README's examples as an administrator runs them: every block fenced
# ```sh, in the README's order, in one shell that stops at the first command
# that fails, from a directory where build/ is this build tree and scripts/
# the source tree's scripts. The lines that build the suite (scripts/...)
# are left out: the build is what runs these tests.
set -euo pipefail
readme=${1:-$VORN_SOURCE_DIR/README.md}
work=$(mktemp -d)
ln -s "$VORN_BINARY_DIR" "$work/build"
ln -s "$VORN_SOURCE_DIR/scripts" "$work/scripts"
awk '
  /^```sh$/ { inside = 1; next }
  /^```/    { if (inside) print ""; inside = 0; next }
  inside && !/^scripts\// { print }
' "$readme" > "$work/examples.sh"
if [[ ! -s $work/examples.sh ]]; then
  echo "readme_test: no example found in $readme" >&2
  exit 1
fi
cd "$work"
bash -euo pipefail -x "$work/examples.sh"
echo "readme_test: every example ran"
