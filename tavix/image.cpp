// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/image.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/pixel_storage.h"

namespace tavix::cli {
// Creates, copies, moves and accesses pixel storage for one frame. The row stride and height fix
// the buffer size through Bytes(), so construction sets them before allocating, and copies use the
// same product. Moves hand over the buffer and zero the source's sizes, keeping size and storage
// in agreement. Get and Set find a pixel through Address, then use depth_ to choose the channel
// type; neither checks coordinates, so callers must stay inside the image.
Image::Image(ImageDepth depth, int width, int height)
    : depth_(depth), width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::length_error("image size is negative");
  // Widened before multiplying so the limit test sees the true product: at 16 bytes per float
  // pixel, width 134217727 gives 2147483632 and passes, while 134217728 gives 2147483648 and
  // throws.
  const long long stride = static_cast<long long>(width) * PixelSize(depth);
  if (stride > std::numeric_limits<std::int32_t>::max()) {
    throw std::length_error("image rows too long");
  }
  row_bytes_ = static_cast<std::int32_t>(stride);
  storage_.reset(platform::AllocateWords(Bytes(), true));
}

std::size_t Image::Bytes() const {
  return static_cast<std::size_t>(row_bytes_) * static_cast<std::size_t>(height_);
}

Image::Image(const Image& other)
    : depth_(other.depth_),
      width_(other.width_),
      height_(other.height_),
      row_bytes_(other.row_bytes_),
      storage_(platform::AllocateWords(other.Bytes(), false)) {
  // An empty image may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (other.Bytes() != 0) std::memcpy(storage_.get(), other.storage_.get(), other.Bytes());
}

Image& Image::operator=(const Image& other) {
  // The copy is complete before this image changes, so a failed allocation leaves the old pixels
  // intact.
  if (this != &other) *this = Image(other);
  return *this;
}

Image::Image(Image&& other) noexcept
    : depth_(other.depth_),
      width_(other.width_),
      height_(other.height_),
      row_bytes_(other.row_bytes_),
      storage_(std::move(other.storage_)) {
  other.depth_ = ImageDepth::U8;
  other.width_ = other.height_ = other.row_bytes_ = 0;
}

Image& Image::operator=(Image&& other) noexcept {
  // Without this test, a self-move would keep the buffer but zero its sizes.
  if (this != &other) {
    depth_ = other.depth_;
    width_ = other.width_;
    height_ = other.height_;
    row_bytes_ = other.row_bytes_;
    storage_ = std::move(other.storage_);
    other.depth_ = ImageDepth::U8;
    other.width_ = other.height_ = other.row_bytes_ = 0;
  }
  return *this;
}

Pixel Image::Get(int x, int y) const {
  const void* at = Address(x, y);
  switch (depth_) {
    case ImageDepth::U8: {
      const auto* p = static_cast<const std::uint8_t*>(at);
      return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
    }
    case ImageDepth::U16: {
      const auto* p = static_cast<const std::uint16_t*>(at);
      return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
    }
    case ImageDepth::Float:
      break;
  }
  const auto* p = static_cast<const float*>(at);
  return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, const Pixel& p) {
  void* at = Address(x, y);
  // Listed in memory order, so index c is also the channel's offset within the pixel.
  const double channels[4] = {p.alpha, p.red, p.green, p.blue};
  for (int c = 0; c < 4; ++c) {
    switch (depth_) {
      case ImageDepth::U8:
        static_cast<std::uint8_t*>(at)[c] =
            platform::RoundToChannel<std::uint8_t>(channels[c], 255.0);
        break;
      case ImageDepth::U16:
        static_cast<std::uint16_t*>(at)[c] =
            platform::RoundToChannel<std::uint16_t>(channels[c], 65535.0);
        break;
      case ImageDepth::Float:
        static_cast<float*>(at)[c] = static_cast<float>(channels[c]);
        break;
    }
  }
}

}  // namespace tavix::cli
