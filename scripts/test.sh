#!/usr/bin/env bash
# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Installs what is missing (Debian, as root), then configures, builds and runs every test in the
# release preset (valgrind included), under AddressSanitizer + UndefinedBehaviorSanitizer and
# under ThreadSanitizer, and finally runs each libFuzzer target for TAVIX_FUZZ_SECONDS (60) in the
# fuzz preset (clang). Non-zero on any failure.
# The Windows plug-in (preset windows, MinGW-w64) is built first: both Linux presets check its
# import and export tables and run it under Wine against their own build (tests/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_missing_packages

jobs=$(nproc)

echo "==> windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# release and asan run everything; tsan runs the tests labelled tsan, the engine and plug-in tests,
# whose renders spread pixels over several threads as the host does.
for preset in release asan tsan; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# Each fuzz target for a bounded time, two at once; the corpora found stay in build/fuzz.
echo "==> fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
echo "All tests passed."
