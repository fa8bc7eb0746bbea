#include "image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "failure.h"
#include "output_file.h"
#include "premultiplication.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;
using OIIO::TypeDesc;

std::string FirstLine(std::string text) {
  const std::size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  return text.empty() ? "unknown error" : text;
}

constexpr const char* kFastExrCompression = "rle";

TypeDesc TypeOf(SampleType type) {
  switch (type) {
    case SampleType::U8:
      return TypeDesc::UINT8;
    case SampleType::U16:
      return TypeDesc::UINT16;
    case SampleType::Half:
      return TypeDesc::HALF;
    case SampleType::Float:
      break;
  }
  return TypeDesc::FLOAT;
}

TypeDesc TypeOf(Depth depth) {
  return TypeOf(StoredTypeOf(depth));
}

// 16-bit file value (0..65535) <-> host value (0..full scale, 32768), rounded to nearest. Neither
// direction ever meets a tie except w = 16384 -> 32767.5, which rounds up.
constexpr std::uint32_t kHostFull16 = static_cast<std::uint32_t>(host_sim::FullScale(Depth::k16));
constexpr std::uint32_t kFileFull16 = 65535;
constexpr std::uint16_t FileToHost16(std::uint32_t v) {
  return static_cast<std::uint16_t>((v * kHostFull16 + kFileFull16 / 2) / kFileFull16);
}
constexpr std::uint16_t HostToFile16(std::uint32_t w) {
  if (w > kHostFull16) w = kHostFull16;
  return static_cast<std::uint16_t>((w * kFileFull16 + kHostFull16 / 2) / kHostFull16);
}
static_assert(FileToHost16(65535) == 32768 && HostToFile16(32768) == 65535);
static_assert(FileToHost16(1) == 1 && HostToFile16(1) == 2 && HostToFile16(16384) == 32768);

// The channel type of each depth.
template <Depth depth>
using Channel = std::conditional_t<depth == Depth::k8, std::uint8_t,
                                   std::conditional_t<depth == Depth::k16, std::uint16_t, float>>;

// Rows decoded per call: a multiple of the 16 and 32-row blocks that EXR files are compressed in,
// so no block is decoded twice, and as many as fill about kBytesPerRead of the image, so that the
// rows just decoded are still in cache when they are put in the host's channel order. Narrow
// images take many rows per call: OpenImageIO sets up a conversion buffer of about 64 MiB for every
// call whatever its size, which made a file 1 pixel wide and 10^6 rows tall take 30 times as long
// per pixel as a 4K frame.
constexpr int kRowsPerBlock = 32;
constexpr std::int64_t kBytesPerRead = 512 * 1024;

int RowsPerRead(std::int32_t row_bytes) {
  const std::int64_t block_bytes = std::int64_t{kRowsPerBlock} * std::max(row_bytes, 1);
  const std::int64_t blocks = std::max<std::int64_t>(kBytesPerRead / block_bytes, 1);
  return static_cast<int>(blocks * kRowsPerBlock);
}

// Where a file's channels land in each host pixel. The channels the pixel is made from (red,
// green, blue and alpha; one for all three colours in a grey file) are decoded straight into the
// image, in file order, one run of adjacent channels per read, from channel 0 of each pixel when
// there are four of them and from channel 1 otherwise, leaving room for alpha. The host pixel is
// then made from the channels at `red`, `green`, `blue` and `alpha` (-1: full scale), all read
// before any is written. The file's other channels go to a buffer of their own, also in runs.
struct ChannelRun {
  int begin, end;  // file channels [begin, end)
  int at;          // where the first lands: a channel of the host pixel, or of the extras pixel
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

// Colour stored multiplied by alpha <-> straight colour, for one channel value, by the engine's
// rule (premultiplication.h): exact integer rounding for 8-bit and 16-bit pixels, so that colour
// read from a file and written again comes back unchanged.
template <Depth depth>
constexpr std::uint32_t kFull = static_cast<std::uint32_t>(host_sim::FullScale(depth));

template <Depth depth>
Channel<depth> Unpremultiply(Channel<depth> c, Channel<depth> a) {
  if constexpr (depth == Depth::kFloat) {
    return Unpremultiplied(c, a);
  } else {
    return static_cast<Channel<depth>>(UnpremultipliedSample<kFull<depth>>(c, a));
  }
}

template <Depth depth>
Channel<depth> Premultiply(Channel<depth> s, Channel<depth> a) {
  if constexpr (depth == Depth::kFloat) {
    return Premultiplied(s, a);
  } else {
    return static_cast<Channel<depth>>(PremultipliedSample<kFull<depth>>(s, a));
  }
}

// Rows [y0, y1) as decoded -> the host's pixels, in place; colour divided by alpha when the file
// stores it `associated`.
template <Depth depth>
void ToHostOrder(Image& image, int y0, int y1, const ChannelPlan& plan, bool associated) {
  using T = Channel<depth>;
  const auto full = static_cast<T>(host_sim::FullScale(depth));
  const auto from_file = [](T v) {
    if constexpr (depth == Depth::k16) {
      return FileToHost16(v);
    } else {
      return v;
    }
  };
  const std::size_t width = static_cast<std::size_t>(image.width());
  for (int y = y0; y < y1; ++y) {
    T* px = static_cast<T*>(image.Address(0, y));
    for (std::size_t x = 0; x < width; ++x, px += 4) {
      const T a = plan.alpha >= 0 ? from_file(px[plan.alpha]) : full;
      T r = from_file(px[plan.red]);
      T g = from_file(px[plan.green]);
      T b = from_file(px[plan.blue]);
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
}

// The host's pixels -> red, green, blue, alpha, in place, ready to be written with the pixel
// size as stride (the first three channels of each pixel when alpha is not written); colour
// multiplied by alpha when it is written `associated`.
template <Depth depth>
void ToFileOrder(Image& image, bool associated) {
  using T = Channel<depth>;
  const auto to_file = [](T v) {
    if constexpr (depth == Depth::k16) {
      return HostToFile16(v);
    } else {
      return v;
    }
  };
  const std::size_t width = static_cast<std::size_t>(image.width());
  for (int y = 0; y < image.height(); ++y) {
    T* px = static_cast<T*>(image.Address(0, y));
    for (std::size_t x = 0; x < width; ++x, px += 4) {
      const T a = px[0];
      if (associated) {
        px[1] = Premultiply<depth>(px[1], a);
        px[2] = Premultiply<depth>(px[2], a);
        px[3] = Premultiply<depth>(px[3], a);
      }
      px[0] = to_file(px[1]);
      px[1] = to_file(px[2]);
      px[2] = to_file(px[3]);
      px[3] = to_file(a);
    }
  }
}

// Decodes the file straight into the image, RowsPerRead rows at a time, each batch put in the
// host's channel order while it is still in cache; the other channels into `extras`.
template <Depth depth>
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
    ToHostOrder<depth>(image, y0, y1, plan, associated);
  }
}

// OpenImageIO's writers send their bytes here, and here they go straight to the output file with
// every write checked. A writer that ignores a failed write cannot hide it: the first failure is
// kept, later writes are refused, and Check() reports it once the writer is done.
class CheckedFileProxy final : public OIIO::Filesystem::IOProxy {
 public:
  explicit CheckedFileProxy(OutputFile& file) : IOProxy("", Write), file_(file) {}
  const char* proxytype() const override { return "checked file"; }
  std::size_t write(const void* buf, std::size_t size) override {
    const std::size_t written = pwrite(buf, size, m_pos);
    m_pos += static_cast<std::int64_t>(written);
    return written;
  }
  std::size_t pwrite(const void* buf, std::size_t size, std::int64_t offset) override {
    const std::lock_guard lock(mu_);
    if (failure_ || size == 0) return 0;
    try {
      if (offset < 0) throw Failure("the writer asked for a negative file position");
      file_.WriteAt(static_cast<std::uint64_t>(offset),
                    std::string_view(static_cast<const char*>(buf), size));
    } catch (const Failure& failure) {
      failure_ = failure;
      return 0;
    }
    end_ = std::max(end_, static_cast<std::size_t>(offset) + size);
    return size;
  }
  std::size_t size() const override { return end_; }
  void Check() const {
    if (failure_) throw *failure_;
  }

 private:
  OutputFile& file_;
  std::mutex mu_;
  std::optional<Failure> failure_;
  std::size_t end_ = 0;
};

// Some format libraries (libpng among them) print their own error text to stderr before
// OpenImageIO reports the same error; while one of these lives, stderr goes to /dev/null so the
// user sees only the tool's one line. A file may be read on one thread while another is written,
// so the redirection is shared: the first to arrive makes it and the last to leave undoes it.
class QuietStderr {
 public:
  QuietStderr() {
    const std::lock_guard lock(mu_);
    if (users_++ > 0) return;
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    const std::lock_guard lock(mu_);
    if (--users_ > 0) return;
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  static inline std::mutex mu_;
  static inline int users_ = 0;
  static inline int saved_ = -1;
};

// A writer that can write through an I/O proxy (only there can every byte it writes be checked on
// its way to the file) and writes a file at all (OpenImageIO's "null" format writes nothing).
bool CanWriteFiles(const OIIO::ImageOutput& output) {
  return output.supports("ioproxy") && std::string_view(output.format_name()) != "null";
}

// "bmp, exr, jpg, ...": the extensions of every format CanWriteFiles, for messages.
std::string WritableExtensions() {
  std::string list;
  // "format:ext,ext;format:ext"
  for (const std::string& entry :
       OIIO::Strutil::splits(OIIO::get_string_attribute("extension_list"), ";")) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) continue;
    const auto output = OIIO::ImageOutput::create(entry.substr(0, colon));
    if (!output || !CanWriteFiles(*output)) continue;
    for (const std::string& extension : OIIO::Strutil::splits(entry.substr(colon + 1), ",")) {
      list.append(list.empty() ? "" : ", ").append(extension);
    }
  }
  return list;
}

// The writer for the format of `path`'s extension. Throws UsageError unless CanWriteFiles.
std::unique_ptr<OIIO::ImageOutput> CreateWriter(const std::string& path) {
  auto output = OIIO::ImageOutput::create(path);
  if (!output || std::string_view(output->format_name()) == "null") {
    throw UsageError("cannot write " + Quoted(path) + ": no image format for extension " +
                     Quoted(fs::path(path).extension().string()) + "; tavix writes " +
                     WritableExtensions());
  }
  if (!CanWriteFiles(*output)) {
    throw UsageError("cannot write " + Quoted(path) + ": the " + output->format_name() +
                     " writer cannot report every failed write; choose another format such as " +
                     "png, tif or exr");
  }
  return output;
}

// Attributes that describe how a file was encoded rather than the image: an output is encoded
// as tavix chooses.
bool DescribesEncoding(std::string_view name) {
  for (const std::string_view prefix : {"tiff:", "openexr:", "png:", "jpeg:"}) {
    if (OIIO::Strutil::istarts_with(name, prefix)) return true;
  }
  for (const std::string_view encoding :
       {"compression", "planarconfig", "oiio:BitsPerSample", "oiio:UnassociatedAlpha",
        "oiio:subimages", "CompressionQuality"}) {
    if (OIIO::Strutil::iequals(name, encoding)) return true;
  }
  return false;
}

// Attributes a writer of `format` cannot be given through an I/O proxy: OpenImageIO's TIFF
// writer, writing an EXIF or GPS directory there (for any Exif: or GPS: attribute, and for the
// sRGB colour space, which it records as Exif:ColorSpace), leaves a file without its image
// directory, which no reader opens.
bool BreaksWriter(const std::string& format, const OIIO::ParamValue& attribute) {
  if (format != "tiff") return false;
  const std::string& name = attribute.name().string();
  return OIIO::Strutil::istarts_with(name, "Exif:") || OIIO::Strutil::istarts_with(name, "GPS:") ||
         (OIIO::Strutil::iequals(name, "oiio:ColorSpace") &&
          OIIO::Strutil::iequals(attribute.get_string(), "sRGB"));
}

// Straight colour and extra channels as one buffer of floats in the file's channel order, for an
// output that holds channels beyond colour and alpha. The image is already in file order.
template <Depth depth>
std::vector<float> Interleave(const Image& image, int colour_channels, const ImageFile& source) {
  constexpr float scale = depth == Depth::k8    ? 1.0f / 255
                          : depth == Depth::k16 ? 1.0f / kFileFull16
                                                : 1.0f;
  const std::size_t extras = source.extra_names.size();
  const std::size_t channels = static_cast<std::size_t>(colour_channels) + extras;
  const auto width = static_cast<std::size_t>(image.width());
  std::vector<float> samples(width * static_cast<std::size_t>(image.height()) * channels);
  float* out = samples.data();
  const float* extra = source.extras.data();
  for (int y = 0; y < image.height(); ++y) {
    const auto* px = static_cast<const Channel<depth>*>(image.Address(0, y));
    for (std::size_t x = 0; x < width; ++x, px += 4) {
      for (int c = 0; c < colour_channels; ++c) *out++ = static_cast<float>(px[c]) * scale;
      out = std::copy_n(extra, extras, out);
      extra += extras;
    }
  }
  return samples;
}

}  // namespace

SampleType StoredTypeOf(Depth depth) {
  switch (depth) {
    case Depth::k8:
      return SampleType::U8;
    case Depth::k16:
      return SampleType::U16;
    case Depth::kFloat:
      break;
  }
  return SampleType::Float;
}

ImageFile ReadImage(const std::string& path, std::optional<Depth> depth, std::uint64_t max_pixels) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) throw Failure(Quoted(path) + " does not exist");
  if (!fs::is_regular_file(status)) throw Failure(Quoted(path) + " is not a file");

  // Keep PNG and TIFF alpha as stored instead of premultiplying colour by it.
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  const QuietStderr quiet;
  auto input = OIIO::ImageInput::open(path, &config);
  if (!input) throw Failure("cannot read " + Quoted(path) + ": " + FirstLine(OIIO::geterror()));
  const OIIO::ImageSpec& image_spec = input->spec();
  const auto refuse = [&](const std::string& reason) {
    return Failure("cannot read " + Quoted(path) + ": " + reason);
  };
  if (image_spec.deep) throw refuse("deep images are not supported");
  if (image_spec.width < 1 || image_spec.height < 1 || image_spec.nchannels < 1 ||
      image_spec.depth > 1) {
    throw refuse("not a flat 2D image");
  }

  // Colour and alpha by the names the file gives its channels.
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
    throw refuse(
        "its colour is luminance and chroma (Y, RY, BY), which tavix does not convert; "
        "convert it to RGB first");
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
      throw refuse("none of its channels (" + names + ") is R, G and B, or Y");
    }
    green = blue = red;
  }

  SampleType stored = SampleType::Float;
  switch (image_spec.format.basetype) {
    case TypeDesc::UINT8:
      stored = SampleType::U8;
      break;
    case TypeDesc::UINT16:
      stored = SampleType::U16;
      break;
    case TypeDesc::HALF:
      stored = SampleType::Half;
      break;
    default:
      break;
  }
  const Depth file_depth = stored == SampleType::U8    ? Depth::k8
                           : stored == SampleType::U16 ? Depth::k16
                                                       : Depth::kFloat;
  const Depth image_depth = depth.value_or(file_depth);

  // What the host's images and this process can hold: a world's row is counted in a signed
  // 32-bit number of bytes, and the file's samples must be addressable.
  const std::string size =
      std::to_string(image_spec.width) + " x " + std::to_string(image_spec.height);
  if (static_cast<std::int64_t>(image_spec.width) * host_sim::PixelSize(image_depth) >
      std::numeric_limits<std::int32_t>::max()) {
    throw refuse("its rows (" + size + " pixels) are too long for the host's images");
  }
  const auto pixels =
      static_cast<std::uint64_t>(image_spec.width) * static_cast<std::uint64_t>(image_spec.height);
  const auto addressable = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (pixels > addressable / static_cast<std::uint64_t>(image_spec.nchannels) /
                   static_cast<std::uint64_t>(
                       std::max<int>(host_sim::ChannelSize(image_depth), sizeof(float)))) {
    throw refuse(size + " pixels of " + std::to_string(image_spec.nchannels) +
                 " channels are too many to hold");
  }
  if (pixels > max_pixels) {
    throw refuse(size + " pixels are more than the " + std::to_string(max_pixels) + " allowed");
  }

  const ChannelPlan plan = PlanChannels(image_spec.nchannels, red, green, blue, alpha);
  try {
    ImageFile file;
    file.image = Image(image_depth, image_spec.width, image_spec.height);
    file.has_alpha = alpha >= 0;
    file.stored = stored;
    file.associated = alpha >= 0 && image_spec.get_int_attribute("oiio:UnassociatedAlpha") == 0;
    file.description = image_spec;
    for (const ChannelRun& run : plan.extra_runs) {
      for (int c = run.begin; c < run.end; ++c) {
        file.extra_names.push_back(image_spec.channel_name(c));
        file.extra_types.push_back(image_spec.channelformat(c));
      }
    }
    file.extras.resize(pixels * static_cast<std::uint64_t>(plan.extras));
    switch (image_depth) {
      case Depth::k8:
        ReadInto<Depth::k8>(*input, path, plan, file.associated, file.image, file.extras);
        break;
      case Depth::k16:
        ReadInto<Depth::k16>(*input, path, plan, file.associated, file.image, file.extras);
        break;
      case Depth::kFloat:
        ReadInto<Depth::kFloat>(*input, path, plan, file.associated, file.image, file.extras);
        break;
    }
    return file;
  } catch (const std::bad_alloc&) {
    throw refuse("not enough memory for " + size + " pixels");
  }
}

void SetCompression(const std::string& format, Compression compression,
                    OIIO::ImageSpec& image_spec) {
  const bool fast = compression == Compression::kFast;
  if (format == "png") {
    // Deflate level 1 with the Sub row filter, or level 9 with libpng choosing the best of all
    // five filters on every row.
    image_spec.attribute("png:compressionLevel", fast ? 1 : 9);
    image_spec.attribute("png:filter", fast ? 16 : 8 | 16 | 32 | 64 | 128);
  } else if (format == "openexr") {
    image_spec.attribute("compression", fast ? kFastExrCompression : "zip");
  } else if (format == "tiff") {
    image_spec.attribute("compression", fast ? "none" : "zip");
  }
}

void CheckWritableFormat(const std::string& path, std::optional<Depth> depth) {
  const auto output = CreateWriter(path);
  if (!depth) return;
  // What the writer would store, from the description it settles on for a one-pixel image.
  std::vector<unsigned char> bytes;
  OIIO::Filesystem::IOVecOutput memory(bytes);
  const TypeDesc asked = TypeOf(*depth);
  const QuietStderr quiet;
  if (!output->set_ioproxy(&memory) || !output->open(path, OIIO::ImageSpec(1, 1, 3, asked))) {
    return;  // the write itself will say what is wrong
  }
  const TypeDesc stored = output->spec().format;
  output->close();
  if (stored != asked) {
    const std::string depth_name = *depth == Depth::k8    ? "8"
                                   : *depth == Depth::k16 ? "16"
                                                          : "float";
    const std::string held = stored == TypeDesc::UINT8    ? "8-bit"
                             : stored == TypeDesc::UINT16 ? "16-bit"
                                                          : stored.c_str();
    throw UsageError("cannot write " + Quoted(path) + " at --depth " + depth_name + ": " +
                     output->format_name() + " files would hold " + held +
                     " samples; choose another depth or format");
  }
}

Written WriteImageAtomically(const std::string& path, Image image, SampleType stored,
                             const ImageFile& source, Compression compression) {
  const QuietStderr quiet;
  // The writer is made last so that it goes first: a writer left open by a failure finishes its
  // file as it is destroyed, and must still find the proxy and the file it writes to.
  OutputFile file(path);
  CheckedFileProxy proxy(file);
  auto output = CreateWriter(path);
  if (!output->set_ioproxy(&proxy)) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  const std::string format = output->format_name();
  const bool alpha = source.has_alpha && output->supports("alpha");
  // PNG holds only straight colour, OpenEXR only associated.
  const bool associated = alpha && format != "png" && (format == "openexr" || source.associated);
  const bool extras = !source.extra_names.empty() && output->supports("nchannels");
  const int colour_channels = alpha ? 4 : 3;

  OIIO::ImageSpec image_spec(
      image.width(), image.height(),
      colour_channels + (extras ? static_cast<int>(source.extra_names.size()) : 0), TypeOf(stored));
  const OIIO::ImageSpec& from = source.description;
  if (from.width == image.width() && from.height == image.height()) {
    image_spec.x = from.x;
    image_spec.y = from.y;
    image_spec.full_x = from.full_x;
    image_spec.full_y = from.full_y;
    image_spec.full_width = from.full_width;
    image_spec.full_height = from.full_height;
  }
  for (const OIIO::ParamValue& attribute : from.extra_attribs) {
    if (!DescribesEncoding(attribute.name().string()) && !BreaksWriter(format, attribute)) {
      image_spec.extra_attribs.push_back(attribute);
    }
  }
  if (extras) {
    // Four channels would otherwise be taken for R, G, B and A.
    image_spec.alpha_channel = alpha ? 3 : -1;
    image_spec.channelnames.resize(static_cast<std::size_t>(colour_channels));
    image_spec.channelnames.insert(image_spec.channelnames.end(), source.extra_names.begin(),
                                   source.extra_names.end());
    if (output->supports("channelformats") &&
        std::any_of(source.extra_types.begin(), source.extra_types.end(),
                    [&](TypeDesc type) { return type != image_spec.format; })) {
      image_spec.channelformats.assign(static_cast<std::size_t>(colour_channels),
                                       image_spec.format);
      image_spec.channelformats.insert(image_spec.channelformats.end(), source.extra_types.begin(),
                                       source.extra_types.end());
    }
  }
  if (alpha && !associated) image_spec.attribute("oiio:UnassociatedAlpha", 1);
  SetCompression(format, compression, image_spec);
  const auto failed = [&] {
    proxy.Check();  // a failed write is the reason when there was one
    return Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  };
  if (!output->open(path, image_spec)) throw failed();
  std::vector<float> interleaved;
  switch (image.depth()) {
    case Depth::k8:
      ToFileOrder<Depth::k8>(image, associated);
      if (extras) interleaved = Interleave<Depth::k8>(image, colour_channels, source);
      break;
    case Depth::k16:
      ToFileOrder<Depth::k16>(image, associated);
      if (extras) interleaved = Interleave<Depth::k16>(image, colour_channels, source);
      break;
    case Depth::kFloat:
      ToFileOrder<Depth::kFloat>(image, associated);
      if (extras) interleaved = Interleave<Depth::kFloat>(image, colour_channels, source);
      break;
  }
  const bool written = extras ? output->write_image(TypeDesc::FLOAT, interleaved.data())
                              : output->write_image(TypeOf(image.depth()), image.Address(0, 0),
                                                    image.pixel_size(), image.row_bytes());
  if (!written) throw failed();
  if (!output->close()) throw failed();
  output.reset();
  proxy.Check();
  Written written_file;
  written_file.folder_not_flushed = file.Place();
  if (!extras) written_file.dropped_channels = source.extra_names;
  return written_file;
}

}  // namespace tavix::cli
