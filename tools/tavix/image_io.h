// Image files through OpenImageIO, decoded straight into the host's images and encoded straight
// from them, with no copy of the pixels in between.
//
// Channel values pass through as stored: no premultiplication, no colour conversion. The depth of
// the pixels follows the file (8-bit, 16-bit, or float for half and float files) unless the caller
// asks for another. 16-bit pixels use the host's scale, full at 32768: a file value v becomes
// round(v * 32768 / 65535) on reading and a pixel value w becomes round(w * 65535 / 32768) on
// writing, both in exact integer arithmetic.
#pragma once

#include <OpenImageIO/imageio.h>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "image.h"
#include "options.h"

namespace tavix::cli {

// How a file stores its samples.
enum class SampleType { U8, U16, Half, Float };

using host_sim::Image;

// An image file as read: its pixels, and how the file held them.
struct ImageFile {
  Image image;
  bool has_alpha = false;  // whether the file had alpha; without it alpha is full scale
  SampleType stored = SampleType::U8;
};

// Throws Failure naming the file and the reason. A file that describes more than `max_pixels`
// pixels is refused before any pixel is decoded.
ImageFile ReadImage(const std::string& path, std::optional<Depth> depth,
                    std::uint64_t max_pixels = std::numeric_limits<std::uint64_t>::max());

// Throws UsageError unless OpenImageIO has a writer for the extension of `path` that can write
// through an I/O proxy, where every byte it writes can be checked (png, tif, exr, jpg and most
// others can).
void CheckWritableFormat(const std::string& path);

// Encodes the image into an OutputFile for `path`, so `path` is either untouched or complete.
// The image's pixels are put in the file's channel order where they lie, so it is taken by value:
// move it in when it is not needed afterwards. Alpha is written only when `alpha` is set and the
// format can hold it.
void WriteImageAtomically(const std::string& path, Image image, SampleType stored, bool alpha,
                          Compression compression = Compression::kFast);

// The write settings behind `compression` for a writer of `format` (OpenImageIO's format name:
// "png", "openexr", "tiff"); other formats keep their usual settings.
void SetCompression(const std::string& format, Compression compression,
                    OIIO::ImageSpec& image_spec);

// SampleType for a depth.
SampleType StoredTypeOf(Depth depth);

}  // namespace tavix::cli
