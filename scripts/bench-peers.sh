#!/usr/bin/env bash
# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# tavix render on 4K files beside peer tools doing comparable work on the same files, each run
# as a whole command, as a user would:
#   8-bit RGBA PNG: libvips, luminance then a 256-entry RGB lookup (three vips commands);
#   float RGBA EXR: oiiotool --colormap.
# Prints the median wall time and the largest peak resident memory of RUNS runs (default 5), the
# memory of `tavix info`, which loads the same libraries but reads no image, and how many decoded
# frames tavix's peak lies above that (the goal: at most 3).
# Then the frei0r module in ffmpeg beside frei0r's own invert0r (about the cost of touching every
# pixel once) and tint0r: 150 frames of 1920x1080 testsrc2 in RGBA to `-f null -`, the filters'
# runs alternating, medians; the time each filter adds per frame over no filter, and ours over
# invert0r's; ours at Blend 0 and 37 %, on one thread (TAVIX_FREI0R_THREADS=1) and on the
# machine's. Last, the module's peak resident memory over 30 and over 300 frames. Then tavix's
# resident memory over a 10,000-frame sequence of small frames (benchmarks/tavix_memory_bench).
# Usage: scripts/bench-peers.sh [RUNS [files|ffmpeg|memory]]   (after a release build; installs
# libvips-tools, frei0r-plugins, time and bc; the second argument runs one part only)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
part=${2:-all}
tavix=${TAVIX:-build/release/tavix/tavix}  # TAVIX=path times another build
[ -x "$tavix" ] || { echo "build the release preset first: $tavix is missing" >&2; exit 1; }
for p in libvips-tools frei0r-plugins time bc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs "$@" RUNS times; prints "median-seconds peak-KiB". A failed run is reported, and fails.
measure() {
  local times=() peak=0 out line
  for ((i = 0; i < runs; i++)); do
    if ! out=$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null); then
      printf 'failed: %s\n%s\n' "$*" "$out" >&2
      return 1
    fi
    line=$(tail -1 <<<"$out")
    times+=("${line% *}")
    ((${line#* } > peak)) && peak=${line#* }
  done
  printf '%s %s\n' "$(median "${times[@]}")" "$peak"
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

files_part() {
fill='fill:topleft=0.1,0.2,0.8,1:topright=0.9,0.5,0.1,1:bottomleft=0.2,0.9,0.3,1:bottomright=1,1,1,0.4'
oiiotool --pattern "$fill" 3840x2160 4 --noise:type=gaussian:mean=0:stddev=0.004 -d uint8 \
  -o "$work/in.png"
oiiotool --pattern "${fill/bottomright=1,1,1/bottomright=1.5,1.3,1.2}" 3840x2160 4 \
  --noise:type=gaussian:mean=0:stddev=0.004 -d float -o "$work/in.exr"
vips identity "$work/id.v" && vips bandjoin "$work/id.v $work/id.v $work/id.v" "$work/lut.v"

vips_pipeline() {
  vips colourspace "$work/in.png" "$work/y.v" b-w &&
    vips extract_band "$work/y.v" "$work/y1.v" 0 &&
    vips maplut "$work/y1.v" "$work/vips.png" "$work/lut.v"
}
export -f vips_pipeline
export work

row() {  # name, "seconds KiB", reference "seconds KiB"
  local s=${2% *} k=${2#* } rs=${3% *}
  printf '%-34s %8.2f s %8.0f MiB %8.2f\n' "$1" "$s" "$((k / 1024))" "$(echo "$s / $rs" | bc -l)"
}

echo "4K files, median of $runs runs; peak = largest resident memory of any run."
printf '%-34s %10s %12s %8s\n' "command" "wall" "peak" "ratio"
local vips png colormap exr small info
vips=$(measure bash -c vips_pipeline) || exit 1
png=$(measure "$tavix" render "$work/in.png" "$work/out.png" --tones pentone) || exit 1
colormap=$(measure oiiotool "$work/in.exr" --colormap inferno -o "$work/oiio.exr") || exit 1
exr=$(measure "$tavix" render "$work/in.exr" "$work/out.exr" --tones pentone) || exit 1
small=$(measure "$tavix" render "$work/in.exr" "$work/small.exr" --tones pentone \
  --compression small) || exit 1
info=$(measure "$tavix" info) || exit 1
row "libvips: luminance + RGB lookup" "$vips" "$vips"
row "tavix render png (pentone)" "$png" "$vips"
row "oiiotool --colormap exr" "$colormap" "$colormap"
row "tavix render exr (pentone)" "$exr" "$colormap"
row "tavix render exr --compression small" "$small" "$colormap"
printf '%-34s %10s %8.0f MiB\n' "tavix info (libraries, no image)" "" "$((${info#* } / 1024))"
above() {  # "seconds KiB", decoded frame bytes: frames of tavix's peak above the libraries'
  echo "(${1#* } - ${info#* }) * 1024 / $2" | bc -l
}
printf 'tavix peak above the libraries, in decoded frames: png %.2f, exr %.2f, exr small %.2f\n' \
  "$(above "$png" $((3840 * 2160 * 4)))" "$(above "$exr" $((3840 * 2160 * 16)))" \
  "$(above "$small" $((3840 * 2160 * 16)))"
printf 'decoded frame: png %d MiB, exr %d MiB; files: png in %s out %s, exr in %s out %s small %s\n' \
  $((3840 * 2160 * 4 / 1048576)) $((3840 * 2160 * 16 / 1048576)) \
  "$(du -h "$work/in.png" | cut -f1)" "$(du -h "$work/out.png" | cut -f1)" \
  "$(du -h "$work/in.exr" | cut -f1)" "$(du -h "$work/out.exr" | cut -f1)" \
  "$(du -h "$work/small.exr" | cut -f1)"
}

# ffmpeg with one frei0r filter (or none) on FRAMES frames of 1080p testsrc2; prints
# "seconds peak-KiB".
# The module of the same build as tavix (build/<preset>/frei0r/), then frei0r's own filters.
module_dir="$PWD/$(dirname "$tavix")/../frei0r"
frei0r_dirs="$module_dir:/usr/lib/frei0r-1"
ours="frei0r=filter_name=qv_tavix:filter_params=pentone|#ffffff|#e6d2b4|#b48250|#503c28|#000000|hcl|n|0"
ours37="${ours%|0}|0.37"  # Blend 37 %
ffmpeg_run() {  # frames, filter ("" for none), [cap on the module's threads]; "wall cpu KiB"
  local vf=format=rgba out wall user sys kib
  [ -n "$2" ] && vf="$vf,$2"
  # A run that fails (a filter not found, say) stops the script rather than timing the error.
  if ! out=$(FREI0R_PATH=$frei0r_dirs TAVIX_FREI0R_THREADS=${3:-} /usr/bin/time -f '%e %U %S %M' \
    ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "testsrc2=size=1920x1080:rate=25" \
    -frames:v "$1" -vf "$vf" -f null - 2>&1); then
    printf 'ffmpeg failed with -vf %s:\n%s\n' "$vf" "$out" >&2
    return 1
  fi
  read -r wall user sys kib <<<"$(tail -1 <<<"$out")"
  echo "$wall $(echo "$user + $sys" | bc -l) $kib"
}

# Wall time is what a user waits; on a busy machine it also counts waiting for a core, so the
# processor time (user + system, all threads) is given beside it.
ffmpeg_part() {
  [ -f "$module_dir/qv_tavix.so" ] ||
    { echo "no frei0r module beside $tavix: build the release preset first" >&2; exit 1; }
  local names=(none invert0r tint0r "ours, 1 thread" ours "ours 37%, 1 th" "ours 37%")
  local filters=("" "frei0r=filter_name=invert0r"
    "frei0r=filter_name=tint0r:filter_params=#000000|#ffffff|0.25" "$ours" "$ours" "$ours37"
    "$ours37")
  local caps=("" "" "" 1 "" 1 "")
  local -A walls=() cpus=()
  local i f out wall cpu kib frames=150
  for ((i = 0; i < runs; i++)); do
    for f in "${!names[@]}"; do
      out=$(ffmpeg_run "$frames" "${filters[$f]}" "${caps[$f]}") || exit 1
      read -r wall cpu kib <<<"$out"
      walls[$f]+="$wall "
      cpus[$f]+="$cpu "
    done
  done
  echo "ffmpeg, $frames frames of 1920x1080 testsrc2 in RGBA to -f null -, median of $runs alternating runs;"
  echo "added = milliseconds per frame over no filter, wall and processor; ratio = added / invert0r's:"
  printf '%-15s %8s %6s %12s %8s %12s %8s\n' filter wall fps "added wall" ratio "added cpu" ratio
  local none_wall none_cpu invert_wall invert_cpu aw ac
  # shellcheck disable=SC2086
  none_wall=$(median ${walls[0]}) none_cpu=$(median ${cpus[0]})
  # shellcheck disable=SC2086
  invert_wall=$(echo "($(median ${walls[1]}) - $none_wall) * 1000 / $frames" | bc -l)
  # shellcheck disable=SC2086
  invert_cpu=$(echo "($(median ${cpus[1]}) - $none_cpu) * 1000 / $frames" | bc -l)
  for f in "${!names[@]}"; do
    # shellcheck disable=SC2086
    wall=$(median ${walls[$f]}) cpu=$(median ${cpus[$f]})
    if ((f == 0)); then
      printf '%-15s %8.2f %6.0f %12s %8s %12s %8s\n' "${names[$f]}" "$wall" \
        "$(echo "$frames / $wall" | bc -l)" - - - -
      continue
    fi
    aw=$(echo "($wall - $none_wall) * 1000 / $frames" | bc -l)
    ac=$(echo "($cpu - $none_cpu) * 1000 / $frames" | bc -l)
    printf '%-15s %8.2f %6.0f %9.2f ms %8.1f %9.2f ms %8.1f\n' "${names[$f]}" "$wall" \
      "$(echo "$frames / $wall" | bc -l)" "$aw" "$(echo "$aw / $invert_wall" | bc -l)" "$ac" \
      "$(echo "$ac / $invert_cpu" | bc -l)"
  done
  local short long
  short=$(ffmpeg_run 30 "$ours") || exit 1
  long=$(ffmpeg_run 300 "$ours") || exit 1
  printf 'ours, peak resident memory: 30 frames %d MiB, 300 frames %d MiB\n' \
    $((${short##* } / 1024)) $((${long##* } / 1024))
}

memory_part() {
  local bench
  bench="$(dirname "$tavix")/../benchmarks/tavix_memory_bench"
  [ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
  "$bench"
}

case $part in
  files) files_part ;;
  ffmpeg) ffmpeg_part ;;
  memory) memory_part ;;
  *) files_part && ffmpeg_part && memory_part ;;
esac
