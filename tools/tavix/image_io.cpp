#include "image_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "failure.h"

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

// Full-scale value of each depth's channel, in the host's scale.
template <typename T>
constexpr T FullScale() {
  if constexpr (std::is_same_v<T, std::uint8_t>) {
    return 255;
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return 32768;
  } else {
    return 1.0f;
  }
}

// 16-bit file value (0..65535) <-> host value (0..32768), rounded to nearest. Neither direction
// ever meets a tie except w = 16384 -> 32767.5, which rounds up.
constexpr std::uint16_t FileToHost16(std::uint32_t v) {
  return static_cast<std::uint16_t>((v * 32768u + 32767u) / 65535u);
}
constexpr std::uint16_t HostToFile16(std::uint32_t w) {
  if (w > 32768u) w = 32768u;
  return static_cast<std::uint16_t>((w * 65535u + 16384u) >> 15);
}
static_assert(FileToHost16(65535) == 32768 && HostToFile16(32768) == 65535);
static_assert(FileToHost16(1) == 1 && HostToFile16(1) == 2 && HostToFile16(16384) == 32768);

// File samples (T per channel, `channels` per pixel) -> host pixels (alpha, red, green, blue).
template <typename T>
void ToHostLayout(const std::vector<T>& file, int channels, int alpha, Image& image) {
  T* out = reinterpret_cast<T*>(image.pixels.data());
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const bool grey = channels - (alpha >= 0 ? 1 : 0) < 3;
  for (std::size_t i = 0; i < count; ++i) {
    const T* in = &file[i * channels];
    T* px = &out[i * 4];
    px[0] = alpha >= 0 ? in[alpha] : FullScale<T>();
    px[1] = in[0];
    px[2] = grey ? in[0] : in[1];
    px[3] = grey ? in[0] : in[2];
    if constexpr (std::is_same_v<T, std::uint16_t>) {
      for (int c = 0; c < 4; ++c) px[c] = c == 0 && alpha < 0 ? px[c] : FileToHost16(px[c]);
    }
  }
}

// Host pixels -> file samples, `channels` 3 (red, green, blue) or 4 (and alpha).
template <typename T>
std::vector<T> ToFileLayout(const Image& image, int channels) {
  const T* in = reinterpret_cast<const T*>(image.pixels.data());
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  std::vector<T> file(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const T* px = &in[i * 4];
    T* out = &file[i * channels];
    for (int c = 0; c < channels; ++c) {
      const T value = px[c == 3 ? 0 : c + 1];
      if constexpr (std::is_same_v<T, std::uint16_t>) {
        out[c] = HostToFile16(value);
      } else {
        out[c] = value;
      }
    }
  }
  return file;
}

template <typename T>
void ReadAs(OIIO::ImageInput& input, const std::string& path, int alpha, Image& image) {
  const OIIO::ImageSpec& image_spec = input.spec();
  std::vector<T> file(static_cast<std::size_t>(image_spec.width) * image_spec.height *
                      image_spec.nchannels);
  if (!input.read_image(0, 0, 0, image_spec.nchannels, TypeOf(image.depth), file.data())) {
    throw Failure("cannot read " + Quoted(path) + ": " + FirstLine(input.geterror()));
  }
  ToHostLayout(file, image_spec.nchannels, alpha, image);
}

template <typename T>
void WriteAs(OIIO::ImageOutput& output, const std::string& path, const Image& image,
             const OIIO::ImageSpec& image_spec) {
  const std::vector<T> file = ToFileLayout<T>(image, image_spec.nchannels);
  if (!output.write_image(TypeOf(image.depth), file.data())) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output.geterror()));
  }
}

// The temporary file of the write under way, for the signal handler.
char g_temporary[4096];
std::atomic<bool> g_has_temporary{false};

extern "C" void RemoveTemporaryAndExit(int signal) {
  if (g_has_temporary.load()) unlink(g_temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Owns a temporary file name: removes the file unless released.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {
    if (path_.size() < sizeof g_temporary) {
      std::memcpy(g_temporary, path_.c_str(), path_.size() + 1);
      g_has_temporary = true;
    }
  }
  ~TemporaryFile() {
    g_has_temporary = false;
    if (!released_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void Release() { released_ = true; }

 private:
  std::string path_;
  bool released_ = false;
};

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

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

std::size_t Image::BytesPerPixel() const {
  switch (depth) {
    case Depth::U8:
      return 4;
    case Depth::U16:
      return 8;
    case Depth::Float:
      break;
  }
  return 16;
}

SampleType StoredTypeOf(Depth depth) {
  switch (depth) {
    case Depth::U8:
      return SampleType::U8;
    case Depth::U16:
      return SampleType::U16;
    case Depth::Float:
      break;
  }
  return SampleType::Float;
}

Image MakeImage(int width, int height, Depth depth, bool has_alpha) {
  Image image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.has_alpha = has_alpha;
  image.stored = StoredTypeOf(depth);
  image.pixels.resize(image.RowBytes() * static_cast<std::size_t>(height));
  return image;
}

Image ReadImage(const std::string& path, std::optional<Depth> depth) {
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
  const Depth file_depth = stored == SampleType::U8    ? Depth::U8
                           : stored == SampleType::U16 ? Depth::U16
                                                       : Depth::Float;
  Image image =
      MakeImage(image_spec.width, image_spec.height, depth.value_or(file_depth), alpha >= 0);
  image.stored = stored;
  switch (image.depth) {
    case Depth::U8:
      ReadAs<std::uint8_t>(*input, path, alpha, image);
      break;
    case Depth::U16:
      ReadAs<std::uint16_t>(*input, path, alpha, image);
      break;
    case Depth::Float:
      ReadAs<float>(*input, path, alpha, image);
      break;
  }
  return image;
}

void CheckWritableFormat(const std::string& path) {
  auto output = OIIO::ImageOutput::create(path);
  if (!output) {
    throw Failure("cannot write " + Quoted(path) + ": no image format for extension " +
                  Quoted(fs::path(path).extension().string()));
  }
}

void WriteImageAtomically(const std::string& path, const Image& image, SampleType stored) {
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string extension = target.extension().string();
  std::string name = ".";  // hidden: ".NAME.tmp-XXXXXX.EXT"
  name.append(target.stem().string()).append(".tmp-XXXXXX").append(extension);
  std::string pattern = (folder / name).string();
  const int fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
  if (fd < 0) throw Failure("cannot write " + Quoted(path) + ": " + std::strerror(errno));
  TemporaryFile temporary(pattern);
  // mkstemps makes the file private; give it the permissions a new file would get.
  const bool made_readable = fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  close(fd);
  if (!made_readable) throw Failure("cannot write " + Quoted(path) + ": " + std::strerror(errno));

  const QuietStderr quiet;
  auto output = OIIO::ImageOutput::create(temporary.path());
  if (!output) {
    throw Failure("cannot write " + Quoted(path) + ": no image format for extension " +
                  Quoted(extension));
  }
  const bool alpha = image.has_alpha && output->supports("alpha");
  OIIO::ImageSpec image_spec(image.width, image.height, alpha ? 4 : 3, TypeOf(stored));
  if (alpha) image_spec.attribute("oiio:UnassociatedAlpha", 1);
  if (!output->open(temporary.path(), image_spec)) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  switch (image.depth) {
    case Depth::U8:
      WriteAs<std::uint8_t>(*output, path, image, image_spec);
      break;
    case Depth::U16:
      WriteAs<std::uint16_t>(*output, path, image, image_spec);
      break;
    case Depth::Float:
      WriteAs<float>(*output, path, image, image_spec);
      break;
  }
  if (!output->close()) {
    throw Failure("cannot write " + Quoted(path) + ": " + FirstLine(output->geterror()));
  }
  output.reset();
  if (std::rename(temporary.path().c_str(), path.c_str()) != 0) {
    throw Failure("cannot write " + Quoted(path) + ": " + std::strerror(errno));
  }
  temporary.Release();
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void RemoveTemporaryOutputOnSignals() {
  std::signal(SIGINT, RemoveTemporaryAndExit);
  std::signal(SIGTERM, RemoveTemporaryAndExit);
  std::signal(SIGHUP, RemoveTemporaryAndExit);
}

}  // namespace tavix::cli
