#!/bin/sh
# Builds the program if needed, copies the example site into a temporary
# directory, runs the program there, and shows what changed in the page.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$top/build/bin/tallyup" ]; then
  cmake -S "$top" -B "$top/build" >/dev/null
  cmake --build "$top/build" -j 2 --target tallyup tallycmd >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$top/examples/site/." "$work/"
cd "$work"
"$top/build/bin/tallyup" index
echo
echo "What changed in index.htm:"
diff "$top/examples/site/index.htm" index.htm | tr -d '\r' || true
