// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/tone_frame.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/tone_rows.h"
#include "engine/tone_table.h"
#include "tavix/toner.h"

namespace tavix::cli {
namespace {

// Fewer pixels than this in a band cost more to hand to a thread than to tone.
constexpr std::uint64_t kPixelsPerBand = 1 << 16;

PixelFormat FormatOf(Depth depth) {
  switch (depth) {
    case Depth::U8:
      return {SampleType::U8, ChannelLayout::Argb};
    case Depth::U16:
      return {SampleType::U16Full, ChannelLayout::Argb};
    case Depth::Float:
      break;
  }
  return {SampleType::F32, ChannelLayout::Argb};
}

}  // namespace

struct FrameToner::Table {
  ToneTable table{};
};

bool SameValues(const ToneValues& a, const ToneValues& b) {
  return a.tones == b.tones && a.highlights == b.highlights && a.brights == b.brights &&
         a.midtones == b.midtones && a.darktones == b.darktones && a.shadows == b.shadows &&
         a.interpolation == b.interpolation &&
         (a.blend_percent == b.blend_percent ||
          (a.blend_percent != a.blend_percent && b.blend_percent != b.blend_percent));
}

FrameToner::FrameToner(const ToneValues& values, unsigned threads)
    : table_(std::make_unique<Table>()), threads_(std::max(1u, threads)) {
  BuildToneTable(values, table_->table);
}
FrameToner::FrameToner(FrameToner&&) noexcept = default;
FrameToner& FrameToner::operator=(FrameToner&&) noexcept = default;
FrameToner::~FrameToner() = default;

void FrameToner::Tone(Image& image) const {
  const PixelFormat format = FormatOf(image.depth());
  const auto rows = static_cast<std::size_t>(image.height());
  const auto width = static_cast<std::size_t>(image.width());
  const std::uint64_t pixels = std::uint64_t{width} * rows;
  const auto bands = static_cast<unsigned>(
      std::min<std::uint64_t>({threads_, std::max<std::uint64_t>(1, pixels / kPixelsPerBand),
                               std::max<std::size_t>(1, rows)}));
  const ToneTable& table = table_->table;
  const auto band = [&](unsigned index) {
    const std::size_t first = rows * index / bands, last = rows * (index + 1) / bands;
    if (first == last) return;
    void* row = image.Address(0, static_cast<int>(first));
    ToneRows(table, format, row, image.row_bytes(), row, image.row_bytes(), width, last - first);
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < bands; ++i) {
    try {
      threads.emplace_back(band, i);
    } catch (const std::system_error&) {
      band(i);  // a thread that cannot start leaves its band to this one
    }
  }
  band(0);
  for (std::thread& thread : threads) thread.join();
}

std::string EngineVersion() {
  return std::to_string(controls::kVersionMajor) + "." + std::to_string(controls::kVersionMinor) +
         "." + std::to_string(controls::kVersionFix);
}

void EngineToner::Tone(const ToneValues& values, Image& image) {
  if (!toner_ || !SameValues(values, built_)) {
    toner_.emplace(values, threads_);
    built_ = values;
  }
  toner_->Tone(image);
}

}  // namespace tavix::cli
