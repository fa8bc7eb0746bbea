// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Host-owned images at the three pixel depths, with any row stride.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "ae/host_sim/image.h"
#include "platform/pixel_storage.h"

namespace tavix::ae::host_sim {
namespace {

// xorshift-multiply hash of a pixel position: the pattern must not depend on row layout.
std::uint32_t Hash(std::uint32_t seed, int x, int y, int channel) {
  // Multiplication binds tighter than ^, so the seed and each coordinate are scaled by their own
  // constant before being combined. All of it is unsigned arithmetic, where wrap-around is well
  // defined.
  std::uint32_t h = seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                    static_cast<std::uint32_t>(y) * 0xC2B2AE35u ^
                    static_cast<std::uint32_t>(channel) * 0x27D4EB2Fu;
  // The shifts bring high bits down into the low ones, which FillPattern depends on: it picks its
  // cases from h & 31 and from a remainder by 29. An all-zero input stays zero, so seed 0 gives
  // hash 0 for channel 0 of pixel (0, 0), and that channel takes the exact value 0.0.
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

}  // namespace

Image::Image() {
  Rebuild();
}

Image::Image(Depth depth, int width, int height, int row_padding_bytes, bool bottom_up)
    : depth_(depth),
      width_(width),
      height_(height),
      padding_(row_padding_bytes),
      bottom_up_(bottom_up) {
  if (width < 0 || height < 0) throw std::invalid_argument("image size is negative");
  // Padding in whole channels keeps the channels of each row aligned: with 16-bit channels 4 bytes
  // are accepted and 3 are refused.
  if (row_padding_bytes < 0 || row_padding_bytes % ChannelSize(depth) != 0) {
    throw std::invalid_argument("row padding must be a non-negative multiple of the channel size");
  }
  // Worked out in 64 bits so that the limit below sees the true length: 200,000,000 float pixels
  // of 16 bytes make 3.2e9, which a 32-bit int could not hold. Rebuild later computes the same
  // stride in 32 bits and relies on this check.
  const long long stride = static_cast<long long>(width) * pixel_size() + row_padding_bytes;
  const long long bytes = stride * height;
  if (stride > std::numeric_limits<std::int32_t>::max()) {
    throw std::invalid_argument("image rows too long");
  }
  // Rounds up to whole 8-byte words: an 8-bit image of 3 x 3 without padding needs 36 bytes, so 5
  // words.
  storage_words_ = static_cast<std::size_t>((bytes + 7) / 8);
  storage_.reset(platform::AllocateWords(storage_words_ * 8, true));
  Rebuild();
}

Image::Image(const Image& other)
    : depth_(other.depth_),
      width_(other.width_),
      height_(other.height_),
      padding_(other.padding_),
      bottom_up_(other.bottom_up_),
      storage_(
          platform::AllocateWords(other.storage_words_ * 8, false)),  // every word is copied below
      storage_words_(other.storage_words_) {
  // Skipped for an empty image, whose storage pointers may be null; memcpy must not be given null
  // even for zero bytes.
  if (storage_words_ != 0) {
    std::memcpy(storage_.get(), other.storage_.get(), storage_words_ * sizeof(std::uint64_t));
  }
  // The view has to be derived afresh: a copied world_ would still point into the other image's
  // pixels.
  Rebuild();
}

// The copy is completed before anything here changes, so if the allocation throws, this image
// keeps its old contents. The temporary is then moved in.
Image& Image::operator=(const Image& other) {
  if (this != &other) *this = Image(other);
  return *this;
}

Image::Image(Image&& other) noexcept
    : depth_(other.depth_),
      width_(other.width_),
      height_(other.height_),
      padding_(other.padding_),
      bottom_up_(other.bottom_up_),
      storage_(std::move(other.storage_)),
      storage_words_(other.storage_words_) {
  Rebuild();
  // Goes through move assignment, which leaves the source a valid empty image rather than one with
  // a size but no pixels.
  other = Image();
}

Image& Image::operator=(Image&& other) noexcept {
  // Without this test a self-move would reach the resets below and empty the image.
  if (this != &other) {
    depth_ = other.depth_;
    width_ = other.width_;
    height_ = other.height_;
    padding_ = other.padding_;
    bottom_up_ = other.bottom_up_;
    storage_ = std::move(other.storage_);
    storage_words_ = other.storage_words_;
    Rebuild();
    // The source is reset field by field because assigning Image() to it here would call this same
    // operator without end.
    other.depth_ = Depth::U8;
    other.width_ = other.height_ = other.padding_ = 0;
    other.bottom_up_ = false;
    other.storage_.reset();
    other.storage_words_ = 0;
    other.Rebuild();
  }
  return *this;
}

Image::~Image() = default;

int Image::pixel_size() const {
  return PixelSize(depth_);
}

PF_PixelFormat Image::pixel_format() const {
  switch (depth_) {
    case Depth::U8:
      return PF_PixelFormat_ARGB32;
    case Depth::U16:
      return PF_PixelFormat_ARGB64;
    case Depth::Float:
      return PF_PixelFormat_ARGB128;
  }
  return PF_PixelFormat_ARGB32;
}

// Derives world_ and row_bytes_ from the other fields. It must run after every change to the
// depth, size, padding, row order or storage, or the world handed to an effect would describe the
// old pixels.
void Image::Rebuild() {
  const std::int32_t stride = width_ * pixel_size() + padding_;
  auto* base = reinterpret_cast<char*>(storage_.get());
  world_ = PF_EffectWorld{};
  world_.world_flags = 2 | (depth_ == Depth::U16 ? 1 : 0);  // writeable, deep
  world_.width = width_;
  world_.height = height_;
  world_.extent_hint = PF_Rect{0, 0, width_, height_};
  world_.pix_aspect_ratio = PF_RationalScale{1, 1};
  // The pixel format code rides in a host-private field so PF_GetPixelFormat can answer for
  // copies of the world too (the layer parameter of a legacy render holds one).
  world_.reserved_long3 = pixel_format();
  if (storage_ == nullptr) {
    world_.data = nullptr;
    row_bytes_ = stride;
  } else if (bottom_up_) {
    // Row 0 is the last row in memory and the stride is negative, so Address needs no special
    // case. With 3 rows of 16 bytes, data is base + 32 and row 2 lies at 32 - 2 * 16 = 0.
    world_.data =
        reinterpret_cast<PF_PixelPtr>(base + static_cast<std::ptrdiff_t>(stride) * (height_ - 1));
    row_bytes_ = -stride;
  } else {
    world_.data = reinterpret_cast<PF_PixelPtr>(base);
    row_bytes_ = stride;
  }
  world_.rowbytes = row_bytes_;
}

// The range check also covers images without pixels: with a width or height of 0 every coordinate
// throws, so a null data pointer is never dereferenced. The offsets are widened before
// multiplying, as y * row_bytes_ can exceed 32 bits in a large image.
const void* Image::Address(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside image");
  return reinterpret_cast<const char*>(world_.data) + static_cast<std::ptrdiff_t>(y) * row_bytes_ +
         static_cast<std::ptrdiff_t>(x) * pixel_size();
}

void* Image::Address(int x, int y) {
  return const_cast<void*>(static_cast<const Image*>(this)->Address(x, y));
}

// Returns the channels in the units of the depth, not normalised: an 8-bit channel of 255 comes
// back as 255.0. ConvertFrom does the scaling between depths.
Pixel Image::Get(int x, int y) const {
  const void* p = Address(x, y);
  switch (depth_) {
    case Depth::U8: {
      PF_Pixel8 v;
      std::memcpy(&v, p, sizeof v);
      return {double(v.alpha), double(v.red), double(v.green), double(v.blue)};
    }
    case Depth::U16: {
      PF_Pixel16 v;
      std::memcpy(&v, p, sizeof v);
      return {double(v.alpha), double(v.red), double(v.green), double(v.blue)};
    }
    case Depth::Float: {
      PF_PixelFloat v;
      std::memcpy(&v, p, sizeof v);
      return {double(v.alpha), double(v.red), double(v.green), double(v.blue)};
    }
  }
  return {};
}

void Image::Set(int x, int y, const Pixel& px) {
  void* p = Address(x, y);
  switch (depth_) {
    case Depth::U8: {
      using C = A_u_char;
      const PF_Pixel8 v{
          platform::RoundToChannel<C>(px.alpha, 255), platform::RoundToChannel<C>(px.red, 255),
          platform::RoundToChannel<C>(px.green, 255), platform::RoundToChannel<C>(px.blue, 255)};
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case Depth::U16: {
      using C = A_u_short;
      // The limit is what the channel can store, not the depth's full scale, so that values above
      // full scale, such as the 40000 from FillPattern, can be written. A caller that wants full
      // scale as the ceiling must apply it first, as ConvertFrom does.
      const PF_Pixel16 v{platform::RoundToChannel<C>(px.alpha, 65535),
                         platform::RoundToChannel<C>(px.red, 65535),
                         platform::RoundToChannel<C>(px.green, 65535),
                         platform::RoundToChannel<C>(px.blue, 65535)};
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case Depth::Float: {
      // Floats are narrowed without clamping, so NaN, infinities and out-of-range values reach the
      // image.
      const PF_PixelFloat v{float(px.alpha), float(px.red), float(px.green), float(px.blue)};
      std::memcpy(p, &v, sizeof v);
      break;
    }
  }
}

// Each value depends only on the seed, the position and the depth, and is written through Set, so
// images that differ only in padding or row order receive the same pixels.
void Image::FillPattern(std::uint32_t seed) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      double c[4];
      for (int ch = 0; ch < 4; ++ch) {
        const std::uint32_t h = Hash(seed, x, y, ch);
        // Uses the upper 24 bits, while the switch uses the lowest 5, so the choice of an end
        // value does not share bits with the value it replaces.
        const double u = (h >> 8) * (1.0 / 16777216.0);  // [0, 1)
        switch (h & 31) {  // about one channel in eight takes an exact end value
          case 0:
          case 1:
            c[ch] = 0.0;
            break;
          case 2:
          case 3:
            c[ch] = 1.0;
            break;
          default:
            c[ch] = u;
        }
      }
      // Channel number 7 is not one of the four real channels, which gives the pixel a draw of its
      // own. Each special case falls on about one pixel in 29.
      const std::uint32_t special = Hash(seed, x, y, 7) % 29;
      if (special == 0) c[0] = 0.0;  // transparent pixels keep their colour channels
      Pixel p{};
      const double full = FullScale(depth_);
      switch (depth_) {
        case Depth::U8:
          p = {std::floor(c[0] * full + 0.5), std::floor(c[1] * full + 0.5),
               std::floor(c[2] * full + 0.5), std::floor(c[3] * full + 0.5)};
          if (special == 1) p.red = p.green = p.blue = 128;
          break;
        case Depth::U16:
          p = {std::floor(c[0] * full + 0.5), std::floor(c[1] * full + 0.5),
               std::floor(c[2] * full + 0.5), std::floor(c[3] * full + 0.5)};
          if (special == 1) p.green = 40000;  // above full scale
          break;
        case Depth::Float: {
          // Spread to [-0.25, 1.25) so some channels are out of range.
          p = {c[0], c[1] * 1.5 - 0.25, c[2] * 1.5 - 0.25, c[3] * 1.5 - 0.25};
          if (special == 1) p.red = std::numeric_limits<double>::quiet_NaN();
          if (special == 2) p.blue = std::numeric_limits<double>::infinity();
          if (special == 3) p.alpha = -0.5;
          if (special == 4) p.alpha = 2.0;
          break;
        }
      }
      Set(x, y, p);
    }
  }
  if (depth_ == Depth::Float && height_ > 0) {
    // The first row runs through the float values no arithmetic may meet unprepared, in every
    // channel, alpha included.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kSpecial[] = {
        std::numeric_limits<float>::quiet_NaN(),  kInf,  -kInf,      -0.25f,   1.75f, 1e30f, -1e30f,
        std::numeric_limits<float>::denorm_min(), -0.0f, 1.0000001f, 65504.0f, 0.5f};
    constexpr std::uint32_t kCount = std::size(kSpecial);
    for (int x = 0; x < width_; ++x) {
      auto* pixel = static_cast<float*>(Address(x, 0));
      for (int ch = 0; ch < 4; ++ch) {
        // Steps of 5 across columns share no factor with the 12 entries, so with seed 0 each
        // channel meets all of them within 12 columns; a narrower image gets only some. With seed
        // 0, pixel 0 takes entries 0, 3, 6 and 9: NaN, -0.25, -1e30 and 1.0000001.
        pixel[ch] = kSpecial[(static_cast<std::uint32_t>(x * 5 + ch * 3) + seed) % kCount];
      }
    }
  }
}

// Fills this image with the part of the source whose top left corner is (x, y) in source
// coordinates. The corner may be negative, and whatever lies outside the source becomes zero in
// all channels. Row padding is left untouched.
void Image::CopyFrom(const Image& source, int x, int y) {
  if (source.depth_ != depth_) throw std::invalid_argument("CopyFrom between depths");
  // Address(0, j) would throw for an image of width 0.
  if (width_ == 0) return;  // no pixel to address in any row
  const std::size_t px = static_cast<std::size_t>(pixel_size());
  // The columns of this image that fall inside the source, [first, last).
  const long long first = std::clamp<long long>(-static_cast<long long>(x), 0, width_);
  // The lower bound `first` keeps the lengths below from going negative. With width 4 and a source
  // 10 wide, x = -1 gives [1, 4), x = 8 gives [0, 2), and x = -20 gives the empty [4, 4).
  const long long last =
      std::clamp<long long>(static_cast<long long>(source.width_) - x, first, width_);
  for (int j = 0; j < height_; ++j) {
    auto* row = static_cast<unsigned char*>(Address(0, j));
    const long long sy = static_cast<long long>(y) + j;
    // An empty column range must be caught here too, since the source address computed below would
    // be out of range and throw.
    if (sy < 0 || sy >= source.height_ || first == last) {
      std::memset(row, 0, px * static_cast<std::size_t>(width_));
      continue;
    }
    std::memset(row, 0, px * static_cast<std::size_t>(first));
    std::memcpy(row + px * static_cast<std::size_t>(first),
                source.Address(static_cast<int>(x + first), static_cast<int>(sy)),
                px * static_cast<std::size_t>(last - first));
    std::memset(row + px * static_cast<std::size_t>(last), 0,
                px * static_cast<std::size_t>(width_ - last));
  }
}

// Rescales by the ratio of the two full scales; the images may differ in depth, padding and row
// order, but not in size.
void Image::ConvertFrom(const Image& source) {
  if (source.width_ != width_ || source.height_ != height_) {
    throw std::invalid_argument("ConvertFrom between sizes");
  }
  const double full = FullScale(depth_), source_full = FullScale(source.depth_);
  const auto channel = [&](double v) {
    v = v * full / source_full;
    // Integer depths are capped at full scale here because Set would let 16-bit values through up
    // to 65535. This holds between equal depths as well, so a 16-bit 40000 does not survive the
    // conversion. NaN fails v > full and is passed on to Set as it is.
    return depth_ == Depth::Float || !(v > full) ? v : full;  // Set clamps below and rounds
  };
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Pixel p = source.Get(x, y);
      Set(x, y, {channel(p.alpha), channel(p.red), channel(p.green), channel(p.blue)});
    }
  }
}

// Compares bytes, not numbers: NaNs with the same bits count as equal, while 0.0 and -0.0 differ.
// Going pixel by pixel leaves padding and row order out of the result.
bool Image::SamePixels(const Image& other) const {
  if (depth_ != other.depth_ || width_ != other.width_ || height_ != other.height_) return false;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (std::memcmp(Address(x, y), other.Address(x, y), static_cast<std::size_t>(pixel_size())) !=
          0) {
        return false;
      }
    }
  }
  return true;
}

// Images made with the same depth, size and seed satisfy SamePixels whatever their padding and row
// order, which lets results be compared across memory layouts.
Image PatternImage(Depth depth, int width, int height, std::uint32_t seed, int row_padding,
                   bool bottom_up) {
  Image image(depth, width, height, row_padding, bottom_up);
  image.FillPattern(seed);
  return image;
}

}  // namespace tavix::ae::host_sim
