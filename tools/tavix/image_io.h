// Image files through OpenImageIO, held in the host's pixel layout.
//
// Channel values pass through as stored: no premultiplication, no colour conversion. The depth of
// the pixels follows the file (8-bit, 16-bit, or float for half and float files) unless the caller
// asks for another. 16-bit pixels use the host's scale, full at 32768: a file value v becomes
// round(v * 32768 / 65535) on reading and a pixel value w becomes round(w * 65535 / 32768) on
// writing, both in exact integer arithmetic.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace tavix::cli {

// How a file stores its samples.
enum class SampleType { U8, U16, Half, Float };

struct Image {
  int width = 0, height = 0;
  Depth depth = Depth::U8;
  bool has_alpha = false;  // whether the file had alpha; without it alpha is full scale
  SampleType stored = SampleType::U8;
  // Rows top to bottom, pixels alpha, red, green, blue (the host's order), width * 4 channels of
  // the depth's type per row with no padding.
  std::vector<std::byte> pixels;

  std::size_t BytesPerPixel() const;
  std::size_t RowBytes() const { return BytesPerPixel() * static_cast<std::size_t>(width); }
};

Image MakeImage(int width, int height, Depth depth, bool has_alpha);

// Throws Failure naming the file and the reason.
Image ReadImage(const std::string& path, std::optional<Depth> depth);

// Throws Failure unless OpenImageIO has a writer for the extension of `path`.
void CheckWritableFormat(const std::string& path);

// Writes to a temporary file beside `path` (same extension) and renames it into place, so `path`
// is either untouched or complete. The temporary file is removed on failure. Alpha is written
// only when the image has it and the format can hold it.
void WriteImageAtomically(const std::string& path, const Image& image, SampleType stored);

// SampleType for a depth.
SampleType StoredTypeOf(Depth depth);

// Whether two paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// Removes a temporary output left by an interrupted write when SIGINT or SIGTERM arrives.
void RemoveTemporaryOutputOnSignals();

}  // namespace tavix::cli
