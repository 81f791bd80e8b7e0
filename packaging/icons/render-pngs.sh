#!/usr/bin/env bash
# Renders the hicolor PNGs beside this script from marvane.svg; run it after
# changing the SVG and commit the results (needs rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" marvane.svg -o "marvane-$size.png"
done
