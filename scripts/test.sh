#!/usr/bin/env bash
# Installs what is missing (Debian, as root), then configures, builds and runs every test in the
# release preset and under AddressSanitizer + UndefinedBehaviorSanitizer. Non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
install_missing_packages

jobs=$(nproc)
for preset in release asan; do
  echo "==> $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "All tests passed."
