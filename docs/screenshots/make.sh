#!/usr/bin/env bash
# Makes the README's screenshots with the headless host, from the scripts beside this file
# and the bundled question data. Run after a build: docs/screenshots/make.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/kotoden.dat" "$work/"
cd "$work"
"$build/ktd" --headless --script "$here/first-start.script"
"$build/ktd" --headless --script "$here/session.script"
cp ./*.png "$here/"
echo "screenshots written to $here"
