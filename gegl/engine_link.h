// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the GEGL operation takes from the engine: the table of controls, a table shared by the
// threads that tone one image, and toning a run of RGBA pixels at one of GEGL's three depths.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "engine/controls.h"
#include "engine/tone_rows.h"
#include "engine/tone_table.h"

namespace tavix::gegl_op {

using Layout = PixelFormat;
inline constexpr Layout kLayoutU8 = {SampleType::U8, ChannelLayout::Rgba};
inline constexpr Layout kLayoutU16 = {SampleType::U16Full, ChannelLayout::Rgba};
inline constexpr Layout kLayoutF32 = {SampleType::F32, ChannelLayout::Rgba};

using SharedTable = std::shared_ptr<const ToneTable>;

// The table for the values; null if memory runs out.
inline SharedTable MakeTable(const ToneValues& values) {
  std::unique_ptr<ToneTable> table(new (std::nothrow) ToneTable{});
  if (!table) return nullptr;
  BuildToneTable(values, *table);
  return SharedTable(std::move(table));
}

inline void ToneSamples(const ToneTable& table, Layout layout, const void* in, void* out,
                        std::size_t count) {
  ToneRow(table, layout, in, out, count);
}

}  // namespace tavix::gegl_op
