# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Debian packages the project needs; sourced by the other scripts.
TAVIX_PACKAGES=(
  build-essential cmake clang-format dpkg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libopenimageio-dev openimageio-tools fonts-dejavu-core
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 wixl msitools icoutils
  clang libclang-rt-14-dev valgrind
  ffmpeg opencolorio-tools
  frei0r-plugins-dev melt libxml2-dev qtdeclarative5-dev-tools
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  libgegl-dev gegl
  help2man lintian
  faketime zip
)

install_missing_packages() {
  local missing=()
  for p in "${TAVIX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
