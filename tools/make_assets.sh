#!/usr/bin/env bash
# Remakes every built-in asset under assets/data/ (the outputs are committed; building the
# program needs none of this). Installs what it needs on Debian.
#   tools/make_assets.sh [PREVIEWDIR]
# PREVIEWDIR, if given, receives PNG renderings of the pictures, strips, masks and icons.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
ensure_packages g++ espeak-ng sox python3-pil python3-numpy fonts-dejavu-core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -I. tools/lzrw1kh_encode.cpp tools/Lzrw1KHEncoder.cpp -o "$work/lzrw1kh_encode"

mkdir -p assets/data/intro
tools/make_intro.sh "$work/lzrw1kh_encode" assets/data/intro
# Debian's Python, where the packages above are installed.
/usr/bin/python3 tools/make_art.py assets/data ${1:+"$1"}
