#!/usr/bin/env bash
# tavix render on 4K files beside peer tools doing comparable work on the same files, each run
# as a whole command, as a user would:
#   8-bit RGBA PNG: libvips, luminance then a 256-entry RGB lookup (three vips commands);
#   float RGBA EXR: oiiotool --colormap.
# Prints the median wall time and the largest peak resident memory of RUNS runs (default 5), and
# the memory of `tavix info`, which loads the same libraries but reads no image.
# Usage: scripts/bench-peers.sh [RUNS]   (after a release build; installs libvips-tools, time and bc)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
tavix=${TAVIX:-build/release/tools/tavix/tavix}  # TAVIX=path times another build
[ -x "$tavix" ] || { echo "build the release preset first: $tavix is missing" >&2; exit 1; }
for p in libvips-tools time bc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fill='fill:topleft=0.1,0.2,0.8,1:topright=0.9,0.5,0.1,1:bottomleft=0.2,0.9,0.3,1:bottomright=1,1,1,0.4'
oiiotool --pattern "$fill" 3840x2160 4 --noise:type=gaussian:mean=0:stddev=0.004 -d uint8 \
  -o "$work/in.png"
oiiotool --pattern "${fill/bottomright=1,1,1/bottomright=1.5,1.3,1.2}" 3840x2160 4 \
  --noise:type=gaussian:mean=0:stddev=0.004 -d float -o "$work/in.exr"
vips identity "$work/id.v" && vips bandjoin "$work/id.v $work/id.v $work/id.v" "$work/lut.v"

# Runs "$@" RUNS times; prints "median-seconds peak-KiB".
measure() {
  local times=() peak=0 line
  for ((i = 0; i < runs; i++)); do
    line=$(/usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1)
    times+=("${line% *}")
    ((${line#* } > peak)) && peak=${line#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")" "$peak"
}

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
vips=$(measure bash -c vips_pipeline)
row "libvips: luminance + RGB lookup" "$vips" "$vips"
row "tavix render png (pentone)" "$(measure "$tavix" render "$work/in.png" "$work/out.png" --tones pentone)" "$vips"
colormap=$(measure oiiotool "$work/in.exr" --colormap inferno -o "$work/oiio.exr")
row "oiiotool --colormap exr" "$colormap" "$colormap"
row "tavix render exr (pentone)" "$(measure "$tavix" render "$work/in.exr" "$work/out.exr" --tones pentone)" "$colormap"
row "tavix render exr --compression small" "$(measure "$tavix" render "$work/in.exr" "$work/small.exr" --tones pentone --compression small)" "$colormap"
info=$(measure "$tavix" info)
printf '%-34s %10s %8.0f MiB\n' "tavix info (libraries, no image)" "" "$((${info#* } / 1024))"
printf 'decoded frame: png %d MiB, exr %d MiB; files: png in %s out %s, exr in %s out %s small %s\n' \
  $((3840 * 2160 * 4 / 1048576)) $((3840 * 2160 * 16 / 1048576)) \
  "$(du -h "$work/in.png" | cut -f1)" "$(du -h "$work/out.png" | cut -f1)" \
  "$(du -h "$work/in.exr" | cut -f1)" "$(du -h "$work/out.exr" | cut -f1)" \
  "$(du -h "$work/small.exr" | cut -f1)"
