// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Images owned by the host: pixels at one depth with any row layout, and the host world over
// them that the effect is handed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "AE_Effect.h"
#include "AE_EffectPixelFormat.h"
#include "ae/host_sim/pixel_depth.h"

namespace tavix::ae::host_sim {

// One pixel's channels as stored: 0 to FullScale(depth) for 8 and 16-bit, any float.
struct Pixel {
  double alpha, red, green, blue;
};

// An image owned by the host: alpha, red, green, blue pixels at one depth, rows `row_bytes`
// apart (width x pixel size + padding; negative when stored bottom-up). Copies are deep.
class Image {
 public:
  // An empty 0x0 8-bit image.
  Image();
  // A transparent-black image; padding (bytes added to every row) must be a multiple of the
  // channel size; bottom_up stores row 0 last in memory with a negative row stride.
  Image(Depth depth, int width, int height, int row_padding_bytes = 0, bool bottom_up = false);
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image();

  Depth depth() const { return depth_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Signed distance in bytes from one row to the next.
  std::int32_t row_bytes() const { return row_bytes_; }
  // Bytes per pixel: 4, 8 or 16.
  int pixel_size() const;
  // The pixel format code of this depth (what PF_GetPixelFormat reports).
  PF_PixelFormat pixel_format() const;

  // The host world over these pixels (valid while this Image lives and is not reassigned).
  PF_EffectWorld* world() { return &world_; }
  const PF_EffectWorld* world() const { return &world_; }

  // Reads one pixel's channels as stored.
  Pixel Get(int x, int y) const;
  // Writes one pixel; values are converted to the channel type (8/16-bit: rounded, clamped).
  void Set(int x, int y, const Pixel& p);
  // Address of pixel (x, y).
  void* Address(int x, int y);
  const void* Address(int x, int y) const;
  // Fills every pixel with varied deterministic content for `seed`: full-scale, zero and
  // mid values, zero alpha, and (float) values outside 0..1; in float the first row holds NaN,
  // infinities, huge, subnormal and negative zero values in every channel.
  void FillPattern(std::uint32_t seed);
  // Copies the rectangle (x, y, width(), height()) of `source` (same depth) into this image;
  // pixels outside `source` become transparent black.
  void CopyFrom(const Image& source, int x, int y);
  // Every pixel of `source` (same size, any depth) converted to this image's depth, as the host
  // converts a frame for an effect that takes another depth and back: each channel scaled by the
  // ratio of the full scales, then for 8 and 16 bits rounded to the nearest and clamped to 0 to
  // full scale (NaN to 0); floats are neither rounded nor clamped.
  void ConvertFrom(const Image& source);
  // True when both have the same depth, size and every channel bit-identical (padding ignored).
  bool SamePixels(const Image& other) const;

 private:
  void Rebuild();
  Depth depth_ = Depth::U8;
  int width_ = 0;
  int height_ = 0;
  int padding_ = 0;
  bool bottom_up_ = false;
  std::int32_t row_bytes_ = 0;
  // From calloc: a large image starts as zero pages that the system fills in as they are first
  // written, so pixels decoded or rendered into a new image are not written twice, and a file
  // that claims a huge size but holds little data fails before much memory is touched.
  struct Free {
    void operator()(std::uint64_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint64_t[], Free> storage_;  // 8-byte aligned
  std::size_t storage_words_ = 0;
  PF_EffectWorld world_{};
};

// A `width` x `height` image at `depth` with the given row layout, filled by FillPattern(seed).
Image PatternImage(Depth depth, int width, int height, std::uint32_t seed, int row_padding = 0,
                   bool bottom_up = false);

}  // namespace tavix::ae::host_sim
