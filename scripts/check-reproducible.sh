#!/usr/bin/env bash
# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
#
# Makes every release artefact of the checked-out commit twice, with scripts/release.sh
# --skip-tests, into out/reproducible/first/ and out/reproducible/second/, and compares the two
# byte for byte. Both runs work in a checkout of their own of that commit (a detached git worktree
# in out/reproducible/tree), so the work tree may change meanwhile. The compiler cache is turned off (CCACHE_DISABLE=1), so that the second run
# compiles everything again instead of reusing the first run's objects. Prints one line per
# artefact and exits 1 when any differs (diffoscope, where installed, shows how). It builds
# everything twice from scratch, which takes a while on two cores, so scripts/test.sh does not
# run it.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$PWD/out/reproducible
commit=$(git rev-parse HEAD)
if [ -d "$base/tree" ]; then
  git worktree remove --force "$base/tree"
fi
rm -rf "$base"
mkdir -p "$base"
git worktree add --detach "$base/tree" "$commit" >/dev/null
trap 'git worktree remove --force "$base/tree"' EXIT

for run in first second; do
  echo "==> release of $commit, $run run"
  CCACHE_DISABLE=1 TAVIX_RELEASE_OUT="$base/$run" "$base/tree/scripts/release.sh" --skip-tests
done

status=0
echo "==> comparing"
while read -r _ name; do
  if cmp -s "$base/first/$name" "$base/second/$name"; then
    echo "identical  $name"
  else
    echo "DIFFERENT  $name"
    status=1
    if command -v diffoscope >/dev/null; then
      diffoscope --text "$base/$name.diffoscope.txt" "$base/first/$name" "$base/second/$name" ||
        true
      echo "           (diffoscope: $base/$name.diffoscope.txt)"
    fi
  fi
done <"$base/first/SHA256SUMS"
if ! cmp -s "$base/first/SHA256SUMS" "$base/second/SHA256SUMS"; then
  status=1
fi
if [ "$status" = 0 ]; then
  echo "Every artefact is byte-identical across the two runs."
fi
exit "$status"
