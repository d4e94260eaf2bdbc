#!/usr/bin/env bash
# Renders the icon's PNG sizes from tokinowatari.svg (needs rsvg-convert, Debian package
# librsvg2-bin). The PNGs are committed, so building and installing need neither.
set -euo pipefail
cd "$(dirname "$0")"
for size in 64 128 256; do
    rsvg-convert -w "$size" -h "$size" tokinowatari.svg -o "tokinowatari-$size.png"
done
