// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the GEGL operation takes from the engine: the table of controls, a table shared by the
// threads that tone one image, and toning a run of RGBA pixels at one of GEGL's three depths.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/controls.h"
#include "engine/tone.h"

namespace tavix::gegl_op {

using Layout = PixelLayout;
inline constexpr Layout kLayoutU8 = {SampleDepth::U8, ChannelOrder::Rgba, AlphaMode::Straight};
inline constexpr Layout kLayoutU16 = {SampleDepth::U16Full, ChannelOrder::Rgba,
                                      AlphaMode::Straight};
inline constexpr Layout kLayoutF32 = {SampleDepth::F32, ChannelOrder::Rgba, AlphaMode::Straight};

using SharedTable = std::shared_ptr<const ToneTable>;

// The table for the values; null if memory runs out.
inline SharedTable MakeTable(const ToneValues& values) {
  ToneTablePtr table = BuildToneTable(values);
  if (!table) return nullptr;
  return SharedTable(table.release(), ToneTableDeleter{});
}

inline void ToneSamples(const ToneTable& table, Layout layout, const void* in, void* out,
                        std::size_t count) {
  RowToner(table, layout).ToneRow(in, out, count);
}

}  // namespace tavix::gegl_op
