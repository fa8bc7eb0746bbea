#!/usr/bin/env bash
# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
#
# Makes every release artefact of the checked-out commit, into out/release/:
#
#   qv-tavix-<version>.tar.gz                      the source, as `git archive` gives the commit
#   qv-tavix_<version>_amd64.deb                   the Debian package
#   QV-Tavix-<version>-win64.msi                   the Windows installer
#   QV-Tavix-<version>-win64.zip                   the Windows install tree, for copying by hand
#   qv-tavix-plugins-<version>-linux-x86_64.tar.gz the OpenFX bundle and the frei0r module, laid
#                                                  out as under an install prefix
#   SHA256SUMS                                     the checksums of all of them
#
# It refuses a work tree with uncommitted changes or untracked files, runs scripts/test.sh, and then
# builds the artefacts from the source tarball itself, unpacked into a work folder, with
# SOURCE_DATE_EPOCH set to the commit's time, so that two runs on the same commit give the same
# bytes (scripts/check-reproducible.sh compares two runs).
#
#   scripts/release.sh [--skip-tests]
#
#   --skip-tests, or TAVIX_RELEASE_SKIP_TESTS=1   leaves out scripts/test.sh (~30 minutes on two
#                      cores); for scripts/check-reproducible.sh and for trying the script itself,
#                      never for artefacts that are published.
#   TAVIX_RELEASE_OUT  the folder for the artefacts (out/release)
#   TAVIX_RELEASE_WORK the folder the sources are unpacked and built in (/tmp/qv-tavix-release),
#                      emptied first and removed at the end unless TAVIX_RELEASE_KEEP_WORK=1. No
#                      binary that ships names it (tests/install checks the build's own).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

skip_tests=${TAVIX_RELEASE_SKIP_TESTS:-0}
for arg in "$@"; do
  case "$arg" in
    --skip-tests) skip_tests=1 ;;
    -h | --help)
      sed -n '4,29p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "release.sh: unknown argument '$arg' (try --help)" >&2
      exit 2
      ;;
  esac
done

if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "release.sh: the work tree has uncommitted changes or untracked files; commit or stash" \
    "them first:" >&2
  git status --short >&2
  exit 1
fi

source scripts/deps.sh
install_missing_packages

# Everything below is made the same way on every run: one time (the commit's), one time zone, one
# locale for sorting, one umask for file modes.
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
version=$(cmake -P cmake/print_version.cmake)
jobs=$(nproc)
out=${TAVIX_RELEASE_OUT:-$root/out/release}
work=${TAVIX_RELEASE_WORK:-/tmp/qv-tavix-release}

if [ "$skip_tests" = 1 ]; then
  echo "==> tests skipped (--skip-tests)"
else
  echo "==> tests"
  scripts/test.sh
fi

echo "==> QV Tavix $version, commit $commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# tar_gz <archive> <folder> <name>: <folder>/<name> as a gzip'd tar, in name order, owned by root,
# every time the commit's.
tar_gz() {
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --format=gnu -C "$2" -cf - "$3" | gzip -9n >"$1"
}

# ---- The source --------------------------------------------------------------------------------
source_name=qv-tavix-$version
git archive --format=tar --prefix="$source_name/" "$commit" | gzip -9n >"$out/$source_name.tar.gz"
tar -xzf "$out/$source_name.tar.gz" -C "$work"
src=$work/$source_name

# Both builds leave the tests and benchmarks out, and name source and build folders relative to
# the work folder, so that where it lies does not show in the files. TAVIX_PACKAGE: a face whose
# dependency is missing stops the configure, naming the Debian package to install.
configure() {
  local build=$1
  shift
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVIX_BUILD_TESTS=OFF \
    -DTAVIX_BUILD_BENCHMARKS=OFF -DTAVIX_PACKAGE=ON -DTAVIX_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$work=." "$@" >/dev/null
}

# ---- Linux: the Debian package and the plug-in tarball -----------------------------------------
echo "==> Linux"
configure "$work/linux"
# What ships; cpack then builds the remaining default targets (the host simulations and checks)
# before it packs, as it always does.
cmake --build "$work/linux" -j "$jobs" --target tavix qv_tavix_frei0r qv_tavix_ofx \
  tavix_packaged_docs
cpack --config "$work/linux/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
cp "$work/deb/qv-tavix_${version}_amd64.deb" "$out/"

plugins_name=qv-tavix-plugins-$version-linux-x86_64
cmake --install "$work/linux" --prefix "$work/linux-tree" --strip >/dev/null
plugins=$work/plugins/$plugins_name
mkdir -p "$plugins/lib" "$plugins/share/doc/qv-tavix"
cp -a "$work/linux-tree/OFX" "$plugins/"
cp -a "$work/linux-tree/lib/frei0r-1" "$plugins/lib/"
cp -a "$work/linux-tree/share/kdenlive" "$work/linux-tree/share/shotcut" "$plugins/share/"
cp "$src/LICENSE" "$src/THIRD-PARTY-NOTICES.md" "$src/README.md" "$plugins/share/doc/qv-tavix/"
cp -R "$src/docs" "$plugins/share/doc/qv-tavix/"
tar_gz "$out/$plugins_name.tar.gz" "$work/plugins" "$plugins_name"

# ---- Windows: the installer and the zip ---------------------------------------------------------
echo "==> Windows"
configure "$work/windows" --toolchain "$src/cmake/mingw-w64-x86_64.cmake"
cmake --build "$work/windows" -j "$jobs" --target QV_Tavix qv_tavix_ofx tavix_installer
cp "$work/windows/QV-Tavix-$version-win64.msi" "$out/"

# The zip holds what `cpack --preset windows-zip` packs, the install tree in a folder named after
# the file, but made here with fixed times and without the owners and extra time stamps.
zip_name=QV-Tavix-$version-win64
cmake --install "$work/windows" --prefix "$work/zip/$zip_name" >/dev/null
find "$work/zip/$zip_name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$work/zip" && find "$zip_name" -type f | sort | zip -q -X -D -9 "$out/$zip_name.zip" -@)

# ---- Checksums -----------------------------------------------------------------------------------
(cd "$out" && sha256sum -- "$source_name.tar.gz" "qv-tavix_${version}_amd64.deb" \
  "$plugins_name.tar.gz" "$zip_name.msi" "$zip_name.zip" >SHA256SUMS)

if [ "${TAVIX_RELEASE_KEEP_WORK:-0}" != 1 ]; then
  rm -rf "$work"
fi
echo "==> $out:"
(cd "$out" && ls -l)
