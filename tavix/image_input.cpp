// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Reading image files: the file's channels found by name, planned into the pixel layout tavix
// tones, and decoded straight into the image a batch of rows at a time.
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavix/failure.h"
#include "tavix/image_alpha.h"
#include "tavix/image_file_common.h"
#include "tavix/image_io.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;
using OIIO::TypeDesc;
using namespace image_files;

// Rows decoded per call: a multiple of the 16 and 32-row blocks that EXR files are compressed in,
// so no block is decoded twice, and as many as fill about kBytesPerRead of the image: OpenEXR
// decompresses the blocks of one call on its threads at once, so a 4K float frame read 32 rows
// at a time took two and a half times as long as one read in one call. Narrow images take many
// rows per call: OpenImageIO sets up a conversion buffer of about 64 MiB for every call whatever
// its size, which made a file 1 pixel wide and 10^6 rows tall take 30 times as long per pixel as
// a 4K frame.
constexpr int kRowsPerBlock = 32;
constexpr std::int64_t kBytesPerRead = 32 * 1024 * 1024;

int RowsPerRead(std::int32_t row_bytes) {
  const std::int64_t block_bytes = std::int64_t{kRowsPerBlock} * std::max(row_bytes, 1);
  const std::int64_t blocks = std::max<std::int64_t>(kBytesPerRead / block_bytes, 1);
  return static_cast<int>(blocks * kRowsPerBlock);
}

// Where a file's channels land in each pixel. The channels the pixel is made from (red,
// green, blue and alpha; one for all three colours in a grey file) are decoded straight into the
// image, in file order, one run of adjacent channels per read, from channel 0 of each pixel when
// there are four of them and from channel 1 otherwise, leaving room for alpha. The pixel is
// then made from the channels at `red`, `green`, `blue` and `alpha` (-1: full scale), all read
// before any is written. The file's other channels go to a buffer of their own, also in runs.
struct ChannelRun {
  int begin, end;  // file channels [begin, end)
  int at;          // where the first lands: a channel of the pixel, or of the extras pixel
};

struct ChannelPlan {
  std::vector<ChannelRun> runs, extra_runs;
  int red = 0, green = 0, blue = 0, alpha = -1;
  int extras = 0;  // channels per pixel in the extras buffer
};

// Adjacent channels of `channels` (ascending) as runs, the first landing at `at`.
std::vector<ChannelRun> Runs(const std::vector<int>& channels, int at) {
  std::vector<ChannelRun> runs;
  for (const int c : channels) {
    if (!runs.empty() && runs.back().end == c) {
      ++runs.back().end;
    } else {
      runs.push_back({c, c + 1, at});
    }
    ++at;
  }
  return runs;
}

ChannelPlan PlanChannels(int channels, int red, int green, int blue, int alpha) {
  std::vector<int> used = {red, green, blue};
  if (alpha >= 0) used.push_back(alpha);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  const int first = used.size() == 4 ? 0 : 1;
  const auto slot = [&](int channel) {
    return first + static_cast<int>(std::find(used.begin(), used.end(), channel) - used.begin());
  };
  ChannelPlan plan;
  plan.runs = Runs(used, first);
  plan.red = slot(red);
  plan.green = slot(green);
  plan.blue = slot(blue);
  plan.alpha = alpha >= 0 ? slot(alpha) : -1;
  std::vector<int> others;
  for (int c = 0; c < channels; ++c) {
    if (!std::binary_search(used.begin(), used.end(), c)) others.push_back(c);
  }
  plan.extra_runs = Runs(others, 0);
  plan.extras = static_cast<int>(others.size());
  return plan;
}

// Rows [y0, y1) as decoded -> alpha, red, green, blue, in place; colour divided by alpha when
// the file stores it `associated`.
template <ImageDepth depth>
void ToToningOrder(Image& image, int y0, int y1, const ChannelPlan& plan, bool associated) {
  using T = Channel<depth>;
  const auto full = static_cast<T>(FullScale(depth));
  const std::size_t width = static_cast<std::size_t>(image.width());
  InRowBands(image, y0, y1, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      T* px = static_cast<T*>(image.Address(0, y));
      for (std::size_t x = 0; x < width; ++x, px += 4) {
        const T a = plan.alpha >= 0 ? px[plan.alpha] : full;
        T r = px[plan.red];
        T g = px[plan.green];
        T b = px[plan.blue];
        if (associated) {
          r = Unpremultiply<depth>(r, a);
          g = Unpremultiply<depth>(g, a);
          b = Unpremultiply<depth>(b, a);
        }
        px[0] = a;
        px[1] = r;
        px[2] = g;
        px[3] = b;
      }
    }
  });
}
// Decodes the file straight into the image, RowsPerRead rows at a time, each batch put in the
// toning order over the processors; the other channels into `extras`.
template <ImageDepth depth>
void ReadInto(OIIO::ImageInput& input, const std::string& path, const ChannelPlan& plan,
              bool associated, Image& image, std::vector<float>& extras) {
  const OIIO::ImageSpec& image_spec = input.spec();
  const auto channel = static_cast<OIIO::stride_t>(sizeof(Channel<depth>));
  const OIIO::stride_t pixel = image.pixel_size();
  const OIIO::stride_t row = image.row_bytes();
  const auto extra_pixel = static_cast<OIIO::stride_t>(plan.extras * sizeof(float));
  const OIIO::stride_t extra_row = extra_pixel * image.width();
  const auto failed = [&] {
    return Failure("cannot read " + Quoted(path) + ": " + FirstLine(input.geterror()));
  };
  // Channels [run.begin, run.end) of rows [y0, y1) to `data`, the address of row y0's first.
  const auto read = [&](int y0, int y1, const ChannelRun& run, TypeDesc type, void* data,
                        OIIO::stride_t x_stride, OIIO::stride_t y_stride) {
    if (image_spec.tile_width > 0) {  // tiled files are read whole
      return input.read_image(0, 0, run.begin, run.end, type, data, x_stride, y_stride);
    }
    return input.read_scanlines(0, 0, image_spec.y + y0, image_spec.y + y1, image_spec.z, run.begin,
                                run.end, type, data, x_stride, y_stride);
  };
  const int rows_per_read =
      image_spec.tile_width > 0 ? image.height() : RowsPerRead(image.row_bytes());
  for (int y0 = 0, y1 = 0; y0 < image.height(); y0 = y1) {
    y1 = y0 + std::min(rows_per_read, image.height() - y0);
    for (const ChannelRun& run : plan.runs) {
      char* data = static_cast<char*>(image.Address(0, y0)) + run.at * channel;
      if (!read(y0, y1, run, TypeOf(depth), data, pixel, row)) throw failed();
    }
    for (const ChannelRun& run : plan.extra_runs) {
      float* data =
          extras.data() + static_cast<std::size_t>(y0) * image.width() * plan.extras + run.at;
      if (!read(y0, y1, run, TypeDesc::FLOAT, data, extra_pixel, extra_row)) throw failed();
    }
    ToToningOrder<depth>(image, y0, y1, plan, associated);
  }
}

// The reason a file cannot be read, as the error names it.
Failure Unreadable(const std::string& path, const std::string& reason) {
  return Failure("cannot read " + Quoted(path) + ": " + reason);
}

// Throws unless `path` names an existing regular file.
void CheckIsFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) throw Failure(Quoted(path) + " does not exist");
  if (!fs::is_regular_file(status)) throw Failure(Quoted(path) + " is not a file");
}

// The file opened for reading, PNG and TIFF alpha kept as stored instead of premultiplying colour
// by it.
std::unique_ptr<OIIO::ImageInput> Open(const std::string& path) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = OIIO::ImageInput::open(path, &config);
  if (!input) throw Unreadable(path, FirstLine(OIIO::geterror()));
  return input;
}

// Throws unless the file is one flat 2D image.
void CheckFlat(const std::string& path, const OIIO::ImageSpec& image_spec) {
  if (image_spec.deep) throw Unreadable(path, "deep images are not supported");
  if (image_spec.width < 1 || image_spec.height < 1 || image_spec.nchannels < 1 ||
      image_spec.depth > 1) {
    throw Unreadable(path, "not a flat 2D image");
  }
}

// The file's channels that hold colour and alpha (-1: none).
struct ColourChannels {
  int red, green, blue, alpha;
};

// Colour and alpha by the names the file gives its channels: R, G and B, or one grey channel for
// all three.
ColourChannels FindColourChannels(const std::string& path, const OIIO::ImageSpec& image_spec) {
  const int alpha = image_spec.alpha_channel < image_spec.nchannels ? image_spec.alpha_channel : -1;
  const auto named = [&](std::initializer_list<std::string_view> names) {
    for (int c = 0; c < image_spec.nchannels; ++c) {
      for (const std::string_view name : names) {
        if (c != alpha && OIIO::Strutil::iequals(image_spec.channel_name(c), name)) return c;
      }
    }
    return -1;
  };
  if (named({"RY"}) >= 0 || named({"BY"}) >= 0) {
    throw Unreadable(path,
                     "its colour is luminance and chroma (Y, RY, BY), which tavix does not "
                     "convert; convert it to RGB first");
  }
  int red = named({"R", "red"}), green = named({"G", "green"}), blue = named({"B", "blue"});
  if (red < 0 || green < 0 || blue < 0) {
    // Grey: the channel named so, or the only channel besides alpha.
    red = named({"Y", "grey", "gray", "L"});
    if (red < 0 && image_spec.nchannels - (alpha >= 0 ? 1 : 0) == 1) red = alpha == 0 ? 1 : 0;
    if (red < 0) {
      std::string names;
      for (int c = 0; c < image_spec.nchannels; ++c) {
        names.append(c ? ", " : "").append(image_spec.channel_name(c));
      }
      throw Unreadable(path, "none of its channels (" + names + ") is R, G and B, or Y");
    }
    green = blue = red;
  }
  return {red, green, blue, alpha};
}

// How the file stores its samples.
SampleType SampleTypeOf(const OIIO::ImageSpec& image_spec) {
  switch (image_spec.format.basetype) {
    case TypeDesc::UINT8:
      return SampleType::U8;
    case TypeDesc::UINT16:
      return SampleType::U16;
    case TypeDesc::HALF:
      return SampleType::Half;
    default:
      break;
  }
  return SampleType::Float;
}

// The depth of pixels that holds samples of a type without loss.
ImageDepth DepthFor(SampleType stored) {
  return stored == SampleType::U8    ? ImageDepth::U8
         : stored == SampleType::U16 ? ImageDepth::U16
                                     : ImageDepth::Float;
}

// "W x H", for messages.
std::string SizeOf(const OIIO::ImageSpec& image_spec) {
  return std::to_string(image_spec.width) + " x " + std::to_string(image_spec.height);
}

// Throws unless tavix's images and this process can hold the file at `image_depth`: a world's
// row is counted in a signed 32-bit number of bytes, and the file's samples must be addressable.
// Returns the number of pixels.
std::uint64_t CheckSize(const std::string& path, const OIIO::ImageSpec& image_spec,
                        ImageDepth image_depth, std::uint64_t max_pixels) {
  const std::string size = SizeOf(image_spec);
  if (static_cast<std::int64_t>(image_spec.width) * PixelSize(image_depth) >
      std::numeric_limits<std::int32_t>::max()) {
    throw Unreadable(path, "its rows (" + size + " pixels) are too long for tavix's images");
  }
  const auto pixels =
      static_cast<std::uint64_t>(image_spec.width) * static_cast<std::uint64_t>(image_spec.height);
  const auto addressable = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (pixels >
      addressable / static_cast<std::uint64_t>(image_spec.nchannels) /
          static_cast<std::uint64_t>(std::max<int>(ChannelSize(image_depth), sizeof(float)))) {
    throw Unreadable(path, size + " pixels of " + std::to_string(image_spec.nchannels) +
                               " channels are too many to hold");
  }
  if (pixels > max_pixels) {
    throw Unreadable(path,
                     size + " pixels are more than the " + std::to_string(max_pixels) + " allowed");
  }
  return pixels;
}

// The file's pixels decoded at `image_depth`, with what an output made from it keeps.
ImageFile Decode(OIIO::ImageInput& input, const std::string& path, const ColourChannels& colour,
                 SampleType stored, ImageDepth image_depth, std::uint64_t pixels,
                 bool keep_associated) {
  const OIIO::ImageSpec& image_spec = input.spec();
  const ChannelPlan plan =
      PlanChannels(image_spec.nchannels, colour.red, colour.green, colour.blue, colour.alpha);
  try {
    ImageFile file;
    file.image = Image(image_depth, image_spec.width, image_spec.height);
    file.has_alpha = colour.alpha >= 0;
    file.stored = stored;
    file.associated =
        colour.alpha >= 0 && image_spec.get_int_attribute("oiio:UnassociatedAlpha") == 0;
    file.image_associated = file.associated && keep_associated;
    const bool divide = file.associated && !keep_associated;
    file.description = image_spec;
    for (const ChannelRun& run : plan.extra_runs) {
      for (int c = run.begin; c < run.end; ++c) {
        file.extra_names.push_back(image_spec.channel_name(c));
        file.extra_types.push_back(image_spec.channelformat(c));
      }
    }
    file.extras.resize(pixels * static_cast<std::uint64_t>(plan.extras));
    switch (image_depth) {
      case ImageDepth::U8:
        ReadInto<ImageDepth::U8>(input, path, plan, divide, file.image, file.extras);
        break;
      case ImageDepth::U16:
        ReadInto<ImageDepth::U16>(input, path, plan, divide, file.image, file.extras);
        break;
      case ImageDepth::Float:
        ReadInto<ImageDepth::Float>(input, path, plan, divide, file.image, file.extras);
        break;
    }
    return file;
  } catch (const std::bad_alloc&) {
    throw Unreadable(path, "not enough memory for " + SizeOf(image_spec) + " pixels");
  }
}
}  // namespace

ImageFile ReadImage(const std::string& path, std::optional<ImageDepth> depth,
                    std::uint64_t max_pixels, bool keep_associated) {
  CheckIsFile(path);
  const QuietStderr quiet;
  const auto input = Open(path);
  const OIIO::ImageSpec& image_spec = input->spec();
  CheckFlat(path, image_spec);
  const ColourChannels colour = FindColourChannels(path, image_spec);
  const SampleType stored = SampleTypeOf(image_spec);
  const ImageDepth image_depth = depth.value_or(DepthFor(stored));
  const std::uint64_t pixels = CheckSize(path, image_spec, image_depth, max_pixels);
  return Decode(*input, path, colour, stored, image_depth, pixels, keep_associated);
}

}  // namespace tavix::cli
