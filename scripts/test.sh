#!/usr/bin/env bash
# Installs what is missing (Debian, as root), then configures, builds and runs every test in the
# release preset, under AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer.
# Non-zero on any failure.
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

# release and asan run everything; tsan runs the engine and plug-in tests, whose renders spread
# pixels over several threads as the host does.
for preset in release asan tsan; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "All tests passed."
