// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/tone_frame.h"

#include <new>
#include <string>

#include "engine/bands.h"
#include "tavix/failure.h"
#include "tavix/toner.h"

namespace tavix::cli {
namespace {

// Float takes the return after the switch, as would a value outside the enumerators.
SampleDepth SampleDepthOf(ImageDepth depth) {
  switch (depth) {
    case ImageDepth::U8:
      return SampleDepth::U8;
    case ImageDepth::U16:
      return SampleDepth::U16Full;
    case ImageDepth::Float:
      break;
  }
  return SampleDepth::F32;
}

}  // namespace

bool SameValues(const ToneValues& a, const ToneValues& b) {
  // NaN differs even from itself, so the second blend test matches two NaNs; without it a NaN
  // blend would rebuild the table on every call.
  return a.tones == b.tones && a.highlights == b.highlights && a.brights == b.brights &&
         a.midtones == b.midtones && a.darktones == b.darktones && a.shadows == b.shadows &&
         a.interpolation == b.interpolation &&
         (a.blend_percent == b.blend_percent ||
          (a.blend_percent != a.blend_percent && b.blend_percent != b.blend_percent));
}

FrameToner::FrameToner(const ToneValues& values, unsigned threads)
    : table_(BuildToneTable(values)), threads_(threads > 0 ? threads : 1) {
  // A null table ends construction here, which is why Tone dereferences table_ without a check.
  if (!table_) throw std::bad_alloc();
}
FrameToner::FrameToner(FrameToner&&) noexcept = default;
FrameToner& FrameToner::operator=(FrameToner&&) noexcept = default;
FrameToner::~FrameToner() = default;

void FrameToner::Tone(Image& image, AlphaMode alpha) const {
  // The kernel is chosen once for the frame; every band shares it.
  const RowToner toner(*table_, {SampleDepthOf(image.depth()), ChannelOrder::Argb, alpha});
  const auto rows = static_cast<std::size_t>(image.height());
  const auto width = static_cast<std::size_t>(image.width());
  const std::ptrdiff_t stride = image.row_bytes();
  // Bands are half-open: one from 10 to 20 tones the ten rows 10 to 19. Source and destination
  // share address and stride, so the work is in place.
  RunInBands(rows, BandCount(std::uint64_t{width} * rows, rows, threads_), [&](RowBand band) {
    void* first = image.Address(0, static_cast<int>(band.first));
    toner.ToneRows(first, stride, first, stride, width, band.last - band.first);
  });
}

std::string EngineVersion() {
  return std::to_string(controls::kVersionMajor) + "." + std::to_string(controls::kVersionMinor) +
         "." + std::to_string(controls::kVersionFix);
}

void Toner::ToneAssociated(const ToneValues&, Image&) {
  throw Failure("internal error: this toner takes straight colour only");
}

// The reference holds until a call with different values replaces the toner.
const FrameToner& EngineToner::TonerFor(const ToneValues& values) {
  try {
    if (!toner_ || !SameValues(values, built_)) {
      // The old toner goes before the new one is built, so two tables are not held at once. built_
      // is written last: if building throws, toner_ stays empty and the next call builds again
      // whatever built_ holds.
      toner_.reset();
      toner_.emplace(values, threads_);
      built_ = values;
    }
  } catch (const std::bad_alloc&) {
    throw Failure("not enough memory to prepare the look");
  }
  return *toner_;
}

void EngineToner::Tone(const ToneValues& values, Image& image) {
  TonerFor(values).Tone(image);
}

// Alpha is no part of the table's key, so straight and associated frames with equal values share
// one table.
void EngineToner::ToneAssociated(const ToneValues& values, Image& image) {
  TonerFor(values).Tone(image, AlphaMode::Associated);
}

}  // namespace tavix::cli
