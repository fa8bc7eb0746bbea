// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The pixels tavix holds a frame in: alpha, red, green, blue at one of three depths, rows
// packed one after another. 8-bit and 16-bit channels run from 0 to their full scale (255 and
// 65535, as image files hold them); float channels are nominally 0 to 1 and never clamped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tavix::cli {

enum class ImageDepth { U8, U16, Float };

// Bytes per channel: 1, 2 or 4.
constexpr int ChannelSize(ImageDepth depth) {
  return depth == ImageDepth::U8 ? 1 : depth == ImageDepth::U16 ? 2 : 4;
}

// Bytes per pixel: four channels.
constexpr int PixelSize(ImageDepth depth) {
  return 4 * ChannelSize(depth);
}

// The stored value of a full channel: 255, 65535, or 1.0 (floats are not clamped to it).
constexpr double FullScale(ImageDepth depth) {
  return depth == ImageDepth::U8 ? 255.0 : depth == ImageDepth::U16 ? 65535.0 : 1.0;
}

// One pixel's channels as stored.
struct Pixel {
  double alpha, red, green, blue;
};

// A frame's pixels. Copies are deep; a moved-from image is empty.
class Image {
 public:
  // An empty 0x0 8-bit image.
  Image() = default;
  // Transparent black. Throws std::bad_alloc when there is not room, std::length_error when a
  // row's bytes do not fit a signed 32-bit number.
  Image(ImageDepth depth, int width, int height);
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image() = default;

  ImageDepth depth() const { return depth_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Bytes from one row to the next.
  std::int32_t row_bytes() const { return row_bytes_; }
  int pixel_size() const { return PixelSize(depth_); }

  void* Address(int x, int y) {
    return reinterpret_cast<char*>(storage_.get()) + static_cast<std::ptrdiff_t>(y) * row_bytes_ +
           static_cast<std::ptrdiff_t>(x) * pixel_size();
  }
  const void* Address(int x, int y) const { return const_cast<Image*>(this)->Address(x, y); }

  // One pixel's channels as stored.
  Pixel Get(int x, int y) const;
  // Writes one pixel; 8 and 16-bit values are rounded to nearest and clamped to the channel.
  void Set(int x, int y, const Pixel& p);

 private:
  struct Free {
    void operator()(std::uint64_t* p) const { std::free(p); }
  };
  std::size_t Bytes() const;

  ImageDepth depth_ = ImageDepth::U8;
  int width_ = 0;
  int height_ = 0;
  std::int32_t row_bytes_ = 0;
  // From calloc: a large image starts as zero pages that the system fills in as they are first
  // written, so pixels decoded into a new image are not written twice, and a file that claims a
  // huge size but holds little data fails before much memory is touched.
  std::unique_ptr<std::uint64_t[], Free> storage_;
};

}  // namespace tavix::cli
