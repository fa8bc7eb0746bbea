#!/usr/bin/env bash
# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Installs what is missing (Debian, as root), builds tavix in the release preset, and renders the
# demo: a test chart generated in code, toned by the effect's engine with each Tones choice, and
# a contact sheet of the results.
#   scripts/demo.sh [OUTPUT_FOLDER]     (default: out/demo)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_missing_packages

out="${1:-out/demo}"
cmake --preset release >/dev/null
cmake --build --preset release --target tavix -j"$(nproc)"
build/release/tavix/tavix demo "$out"
echo "The demo pictures are in $out/ (contact-sheet.png shows them all)."
