#include "image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "failure.h"
#include "output_file.h"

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

// Where a file's channels land in each host pixel. The file's first `count` channels are decoded
// straight into the image, starting at channel `first` of each pixel (0 when four are read, else
// 1, leaving room for alpha); a file with alpha beyond its fourth channel has it read separately
// into channel 0. The host pixel is then made from the channels at `red`, `green`, `blue` and
// `alpha` (-1: full scale), all read before any is written.
struct ChannelPlan {
  int count = 0;
  int first = 0;
  int red = 0, green = 0, blue = 0, alpha = -1;
  int separate_alpha = -1;  // the file's alpha channel when it is read on its own
};

ChannelPlan PlanChannels(int channels, int alpha) {
  ChannelPlan plan;
  if (alpha >= 4) {
    plan.count = 3;
    plan.separate_alpha = alpha;
  } else {
    plan.count = std::min(channels, alpha >= 0 ? 4 : 3);
  }
  plan.first = plan.count == 4 ? 0 : 1;
  // Fewer than three colour channels: grey, from the first.
  const bool grey = channels - (alpha >= 0 ? 1 : 0) < 3;
  plan.red = plan.first;
  plan.green = grey ? plan.first : plan.first + 1;
  plan.blue = grey ? plan.first : plan.first + 2;
  plan.alpha = alpha < 0 ? -1 : plan.separate_alpha >= 0 ? 0 : plan.first + alpha;
  return plan;
}

// Rows [y0, y1) as decoded -> the host's pixels, in place.
template <Depth depth>
void ToHostOrder(Image& image, int y0, int y1, const ChannelPlan& plan) {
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
      const T r = from_file(px[plan.red]);
      const T g = from_file(px[plan.green]);
      const T b = from_file(px[plan.blue]);
      px[0] = a;
      px[1] = r;
      px[2] = g;
      px[3] = b;
    }
  }
}

// The host's pixels -> red, green, blue, alpha, in place, ready to be written with the pixel
// size as stride (the first three channels of each pixel when alpha is not written).
template <Depth depth>
void ToFileOrder(Image& image) {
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
      px[0] = to_file(px[1]);
      px[1] = to_file(px[2]);
      px[2] = to_file(px[3]);
      px[3] = to_file(a);
    }
  }
}

// Decodes the file straight into the image, RowsPerRead rows at a time, each batch put in the
// host's channel order while it is still in cache.
template <Depth depth>
void ReadInto(OIIO::ImageInput& input, const std::string& path, int alpha, Image& image) {
  const OIIO::ImageSpec& image_spec = input.spec();
  const ChannelPlan plan = PlanChannels(image_spec.nchannels, alpha);
  const auto channel = static_cast<OIIO::stride_t>(sizeof(Channel<depth>));
  const OIIO::stride_t pixel = image.pixel_size();
  const OIIO::stride_t row = image.row_bytes();
  const auto failed = [&] {
    return Failure("cannot read " + Quoted(path) + ": " + FirstLine(input.geterror()));
  };
  // Channels [begin, end) of rows [y0, y1) to channel `at` of each pixel.
  const auto read = [&](int y0, int y1, int begin, int end, int at) {
    auto* data = static_cast<char*>(image.Address(0, y0)) + at * channel;
    if (image_spec.tile_width > 0) {  // tiled files are read whole
      return input.read_image(0, 0, begin, end, TypeOf(depth), data, pixel, row);
    }
    return input.read_scanlines(0, 0, image_spec.y + y0, image_spec.y + y1, image_spec.z, begin,
                                end, TypeOf(depth), data, pixel, row);
  };
  const int rows_per_read =
      image_spec.tile_width > 0 ? image.height() : RowsPerRead(image.row_bytes());
  for (int y0 = 0, y1 = 0; y0 < image.height(); y0 = y1) {
    y1 = y0 + std::min(rows_per_read, image.height() - y0);
    if (!read(y0, y1, 0, plan.count, plan.first)) throw failed();
    if (plan.separate_alpha >= 0 &&
        !read(y0, y1, plan.separate_alpha, plan.separate_alpha + 1, 0)) {
      throw failed();
    }
    ToHostOrder<depth>(image, y0, y1, plan);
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

// The writer for the format of `path`'s extension. It must be able to write through an I/O proxy:
// only there can every byte it writes be checked on its way to the file. Throws UsageError
// otherwise.
std::unique_ptr<OIIO::ImageOutput> CreateWriter(const std::string& path) {
  auto output = OIIO::ImageOutput::create(path);
  if (!output) {
    throw UsageError("cannot write " + Quoted(path) + ": no image format for extension " +
                     Quoted(fs::path(path).extension().string()));
  }
  if (!output->supports("ioproxy")) {
    throw UsageError("cannot write " + Quoted(path) + ": the " + output->format_name() +
                     " writer cannot report every failed write; choose another format such as " +
                     "png, tif or exr");
  }
  return output;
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
  if (image_spec.deep)
    throw Failure("cannot read " + Quoted(path) + ": deep images are not supported");
  if (image_spec.width < 1 || image_spec.height < 1 || image_spec.nchannels < 1 ||
      image_spec.depth > 1) {
    throw Failure("cannot read " + Quoted(path) + ": not a flat 2D image");
  }

  int alpha = image_spec.alpha_channel;
  if (alpha < 0 && (image_spec.nchannels == 2 || image_spec.nchannels == 4))
    alpha = image_spec.nchannels - 1;
  if (alpha >= image_spec.nchannels) alpha = -1;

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
    throw Failure("cannot read " + Quoted(path) + ": its rows (" + size +
                  " pixels) are too long for the host's images");
  }
  const auto pixels =
      static_cast<std::uint64_t>(image_spec.width) * static_cast<std::uint64_t>(image_spec.height);
  const auto addressable = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
  if (pixels > addressable / static_cast<std::uint64_t>(image_spec.nchannels) /
                   static_cast<std::uint64_t>(host_sim::ChannelSize(image_depth))) {
    throw Failure("cannot read " + Quoted(path) + ": " + size + " pixels of " +
                  std::to_string(image_spec.nchannels) + " channels are too many to hold");
  }
  if (pixels > max_pixels) {
    throw Failure("cannot read " + Quoted(path) + ": " + size + " pixels are more than the " +
                  std::to_string(max_pixels) + " allowed");
  }

  try {
    ImageFile file{Image(image_depth, image_spec.width, image_spec.height), alpha >= 0, stored};
    switch (image_depth) {
      case Depth::k8:
        ReadInto<Depth::k8>(*input, path, alpha, file.image);
        break;
      case Depth::k16:
        ReadInto<Depth::k16>(*input, path, alpha, file.image);
        break;
      case Depth::kFloat:
        ReadInto<Depth::kFloat>(*input, path, alpha, file.image);
        break;
    }
    return file;
  } catch (const std::bad_alloc&) {
    throw Failure("cannot read " + Quoted(path) + ": not enough memory for " + size + " pixels");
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

void CheckWritableFormat(const std::string& path) {
  CreateWriter(path);
}

void WriteImageAtomically(const std::string& path, Image image, SampleType stored, bool alpha,
                          Compression compression) {
  const QuietStderr quiet;
  // The writer is made last so that it goes first: a writer left open by a failure finishes its
  // file as it is destroyed, and must still find the proxy and the file it writes to.
  OutputFile file(path);
  CheckedFileProxy proxy(file);
  auto output = CreateWriter(path);
  if (!output->set_ioproxy(&proxy)) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  const bool with_alpha = alpha && output->supports("alpha");
  OIIO::ImageSpec image_spec(image.width(), image.height(), with_alpha ? 4 : 3, TypeOf(stored));
  if (with_alpha) image_spec.attribute("oiio:UnassociatedAlpha", 1);
  SetCompression(output->format_name(), compression, image_spec);
  const auto failed = [&] {
    proxy.Check();  // a failed write is the reason when there was one
    return Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  };
  if (!output->open(path, image_spec)) throw failed();
  switch (image.depth()) {
    case Depth::k8:
      ToFileOrder<Depth::k8>(image);
      break;
    case Depth::k16:
      ToFileOrder<Depth::k16>(image);
      break;
    case Depth::kFloat:
      ToFileOrder<Depth::kFloat>(image);
      break;
  }
  if (!output->write_image(TypeOf(image.depth()), image.Address(0, 0), image.pixel_size(),
                           image.row_bytes())) {
    throw failed();
  }
  if (!output->close()) throw failed();
  output.reset();
  proxy.Check();
  file.Place();
}

}  // namespace tavix::cli
