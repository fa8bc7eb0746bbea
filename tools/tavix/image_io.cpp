#include "image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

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

// File samples (`channels` per pixel) -> the image's pixels (alpha, red, green, blue), row by row.
template <Depth depth>
void ToHostLayout(const Channel<depth>* file, int channels, int alpha, Image& image) {
  using T = Channel<depth>;
  const bool grey = channels - (alpha >= 0 ? 1 : 0) < 3;
  const auto full = static_cast<T>(host_sim::FullScale(depth));
  const std::size_t width = static_cast<std::size_t>(image.width());
  for (int y = 0; y < image.height(); ++y) {
    T* row = static_cast<T*>(image.Address(0, y));
    for (std::size_t x = 0; x < width; ++x) {
      const T* in = &file[(y * width + x) * channels];
      T* px = &row[x * 4];
      px[0] = alpha >= 0 ? in[alpha] : full;
      px[1] = in[0];
      px[2] = grey ? in[0] : in[1];
      px[3] = grey ? in[0] : in[2];
      if constexpr (depth == Depth::k16) {
        for (int c = 0; c < 4; ++c) px[c] = c == 0 && alpha < 0 ? px[c] : FileToHost16(px[c]);
      }
    }
  }
}

// The image's pixels -> file samples, `channels` 3 (red, green, blue) or 4 (and alpha).
template <Depth depth>
std::vector<Channel<depth>> ToFileLayout(const Image& image, int channels) {
  using T = Channel<depth>;
  const std::size_t width = static_cast<std::size_t>(image.width());
  std::vector<T> file(width * image.height() * channels);
  for (int y = 0; y < image.height(); ++y) {
    const T* row = static_cast<const T*>(image.Address(0, y));
    for (std::size_t x = 0; x < width; ++x) {
      const T* px = &row[x * 4];
      T* out = &file[(y * width + x) * channels];
      for (int c = 0; c < channels; ++c) {
        const T value = px[c == 3 ? 0 : c + 1];
        if constexpr (depth == Depth::k16) {
          out[c] = HostToFile16(value);
        } else {
          out[c] = value;
        }
      }
    }
  }
  return file;
}

// Decodes the file's samples, then lays them out as the image's pixels. The samples go to a
// buffer that is not cleared first, and the image is made only once they are in, so a file that
// claims a huge size but holds little data fails before much memory is touched.
template <Depth depth>
Image ReadAs(OIIO::ImageInput& input, const std::string& path, int alpha) {
  const OIIO::ImageSpec& image_spec = input.spec();
  const auto samples = static_cast<std::size_t>(image_spec.width) *
                       static_cast<std::size_t>(image_spec.height) *
                       static_cast<std::size_t>(image_spec.nchannels);
  const std::unique_ptr<Channel<depth>[]> file(new Channel<depth>[samples]);
  if (!input.read_image(0, 0, 0, image_spec.nchannels, TypeOf(depth), file.get())) {
    throw Failure("cannot read " + Quoted(path) + ": " + FirstLine(input.geterror()));
  }
  Image image(depth, image_spec.width, image_spec.height);
  ToHostLayout<depth>(file.get(), image_spec.nchannels, alpha, image);
  return image;
}

template <Depth depth>
void WriteAs(OIIO::ImageOutput& output, const std::string& path, const Image& image,
             const OIIO::ImageSpec& image_spec) {
  const std::vector<Channel<depth>> file = ToFileLayout<depth>(image, image_spec.nchannels);
  if (!output.write_image(TypeOf(depth), file.data())) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output.geterror()));
  }
}

// Some format libraries (libpng among them) print their own error text to stderr before
// OpenImageIO reports the same error; while one of these lives, stderr goes to /dev/null so the
// user sees only the tool's one line.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// The writer for the format of `path`'s extension. It must be able to write into memory: only
// there can every byte it writes be checked on its way to the file. Throws UsageError otherwise.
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

ImageFile ReadImage(const std::string& path, std::optional<Depth> depth) {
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

  try {
    ImageFile file{Image(), alpha >= 0, stored};
    switch (image_depth) {
      case Depth::k8:
        file.image = ReadAs<Depth::k8>(*input, path, alpha);
        break;
      case Depth::k16:
        file.image = ReadAs<Depth::k16>(*input, path, alpha);
        break;
      case Depth::kFloat:
        file.image = ReadAs<Depth::kFloat>(*input, path, alpha);
        break;
    }
    return file;
  } catch (const std::bad_alloc&) {
    throw Failure("cannot read " + Quoted(path) + ": not enough memory for " + size + " pixels");
  }
}

void CheckWritableFormat(const std::string& path) {
  CreateWriter(path);
}

void WriteImageAtomically(const std::string& path, const Image& image, SampleType stored,
                          bool alpha) {
  const QuietStderr quiet;
  auto output = CreateWriter(path);
  // The file is encoded in memory, then written, checked and put in place as a whole.
  std::vector<unsigned char> bytes;
  OIIO::Filesystem::IOVecOutput memory(bytes);
  if (!output->set_ioproxy(&memory)) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  const bool with_alpha = alpha && output->supports("alpha");
  OIIO::ImageSpec image_spec(image.width(), image.height(), with_alpha ? 4 : 3, TypeOf(stored));
  if (with_alpha) image_spec.attribute("oiio:UnassociatedAlpha", 1);
  if (!output->open(path, image_spec)) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  switch (image.depth()) {
    case Depth::k8:
      WriteAs<Depth::k8>(*output, path, image, image_spec);
      break;
    case Depth::k16:
      WriteAs<Depth::k16>(*output, path, image, image_spec);
      break;
    case Depth::kFloat:
      WriteAs<Depth::kFloat>(*output, path, image, image_spec);
      break;
  }
  if (!output->close()) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  output.reset();
  WriteBytesAtomically(path,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace tavix::cli
