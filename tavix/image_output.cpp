// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// Writing image files: through a writer whose every byte is checked on its way to an output file
// that is either untouched or complete, keeping what the source file said about itself.
#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavix/failure.h"
#include "tavix/image_alpha.h"
#include "tavix/image_file_common.h"
#include "tavix/image_io.h"
#include "tavix/output_file.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;
using OIIO::TypeDesc;
using namespace image_files;

constexpr const char* kFastExrCompression = "rle";

// Alpha, red, green, blue -> red, green, blue, alpha, in place, ready to be written with the pixel
// size as stride (the first three channels of each pixel when alpha is not written); colour
// multiplied by alpha when it is written `associated` and the image holds it straight, divided
// when it is written straight and the image holds it associated.
template <ImageDepth depth>
void ToFileOrder(Image& image, bool associated, bool image_associated) {
  using T = Channel<depth>;
  const std::size_t width = static_cast<std::size_t>(image.width());
  InRowBands(image, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      T* px = static_cast<T*>(image.Address(0, y));
      for (std::size_t x = 0; x < width; ++x, px += 4) {
        const T a = px[0];
        if (associated && !image_associated) {
          px[1] = Premultiply<depth>(px[1], a);
          px[2] = Premultiply<depth>(px[2], a);
          px[3] = Premultiply<depth>(px[3], a);
        } else if (!associated && image_associated) {
          px[1] = Unpremultiply<depth>(px[1], a);
          px[2] = Unpremultiply<depth>(px[2], a);
          px[3] = Unpremultiply<depth>(px[3], a);
        }
        px[0] = px[1];
        px[1] = px[2];
        px[2] = px[3];
        px[3] = a;
      }
    }
  });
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
template <ImageDepth depth>
std::vector<float> Interleave(const Image& image, int colour_channels, const ImageFile& source) {
  constexpr float scale = depth == ImageDepth::U8    ? 1.0f / 255
                          : depth == ImageDepth::U16 ? 1.0f / 65535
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

void SetCompression(const std::string& format, Compression compression,
                    OIIO::ImageSpec& image_spec) {
  const bool fast = compression == Compression::Fast;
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

bool KeepsAssociatedAlpha(const std::string& path) {
  const auto output = CreateWriter(path);
  return output->supports("alpha") && std::string_view(output->format_name()) != "png";
}

void CheckWritableFormat(const std::string& path, std::optional<ImageDepth> depth) {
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
    const std::string depth_name = *depth == ImageDepth::U8    ? "8"
                                   : *depth == ImageDepth::U16 ? "16"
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
    case ImageDepth::U8:
      ToFileOrder<ImageDepth::U8>(image, associated, source.image_associated);
      if (extras) interleaved = Interleave<ImageDepth::U8>(image, colour_channels, source);
      break;
    case ImageDepth::U16:
      ToFileOrder<ImageDepth::U16>(image, associated, source.image_associated);
      if (extras) interleaved = Interleave<ImageDepth::U16>(image, colour_channels, source);
      break;
    case ImageDepth::Float:
      ToFileOrder<ImageDepth::Float>(image, associated, source.image_associated);
      if (extras) interleaved = Interleave<ImageDepth::Float>(image, colour_channels, source);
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
