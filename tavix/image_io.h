// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Image files through OpenImageIO, decoded straight into tavix's images and encoded straight
// from them, with no copy of the pixels in between.
//
// Colour and alpha are the channels the file names so (R, G, B, or Y for grey, and the channel
// OpenImageIO reports as alpha); a file without alpha is opaque. Colour is toned straight: a
// file whose colour is stored multiplied by alpha
// (associated, as OpenEXR and some TIFF files are) has it divided by alpha on reading and
// multiplied again on writing, where exactly the same values come back for 8-bit and 16-bit
// pixels. No colour conversion is made. The depth of the pixels follows the file (8-bit, 16-bit,
// or float for half and float files) unless the caller asks for another. 16-bit pixels hold the
// file's own values, full at 65535, so every one of the 65,536 levels is kept.
#pragma once

#include <OpenImageIO/imageio.h>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tavix/image.h"
#include "tavix/options.h"

namespace tavix::cli {

// How a file stores its samples.
enum class SampleType { U8, U16, Half, Float };

// An image file as read: its pixels, how the file held them, and what an output made from it
// keeps: the other channels and what the file says about itself.
struct ImageFile {
  Image image;
  bool has_alpha = false;  // whether the file had alpha; without it alpha is full scale
  SampleType stored = SampleType::U8;
  bool associated = false;  // its colour was stored multiplied by alpha
  // Whether `image` still holds it so (ReadImage's keep_associated), rather than straight.
  bool image_associated = false;
  // The file's description without its pixel layout: windows, pixel aspect, orientation,
  // resolution, colour space, ICC profile, timecode and the rest of its metadata.
  OIIO::ImageSpec description;
  // Channels other than colour and alpha (depth, normals, ...): their names and formats, and
  // their samples, interleaved, as floats (0 to 1 for integer files).
  std::vector<std::string> extra_names;
  std::vector<OIIO::TypeDesc> extra_types;
  std::vector<float> extras;
};

// Throws Failure naming the file and the reason. A file that describes more than `max_pixels`
// pixels is refused before any pixel is decoded. With `keep_associated`, colour stored
// multiplied by alpha stays so in the image (for a caller that tones it as such), instead of
// being divided by alpha.
ImageFile ReadImage(const std::string& path, std::optional<ImageDepth> depth,
                    std::uint64_t max_pixels = std::numeric_limits<std::uint64_t>::max(),
                    bool keep_associated = false);

// Whether an output written to `path` keeps colour multiplied by alpha where its source stored
// it so: its format holds alpha, and holds it associated (OpenEXR, TIFF; not PNG, not JPEG).
bool KeepsAssociatedAlpha(const std::string& path);

// Throws UsageError unless OpenImageIO has a writer for the extension of `path` that can write
// through an I/O proxy, where every byte it writes can be checked (png, tif, exr, jpg and most
// others can), and, when `depth` is given, that stores samples of that depth.
void CheckWritableFormat(const std::string& path, std::optional<ImageDepth> depth = std::nullopt);

// Encodes the image into an OutputFile for `path`, so `path` is either untouched or complete.
// The image's pixels are put in the file's channel order where they lie, so it is taken by value:
// move it in when it is not needed afterwards. From `source` (its image is not used) the output
// keeps alpha, the association of alpha, the other channels and the file's description, each
// where the format can hold it: PNG stores colour straight, OpenEXR associated. The image's
// colour is straight, or multiplied by alpha when `source.image_associated`. Returns
// what the caller should warn of. Throws Failure.
struct Written {
  std::vector<std::string> dropped_channels;  // other channels the format could not hold
  std::string folder_not_flushed;             // why, when the file is in place but not its name
};
Written WriteImageAtomically(const std::string& path, Image image, SampleType stored,
                             const ImageFile& source, Compression compression = Compression::Fast);

// The write settings behind `compression` for a writer of `format` (OpenImageIO's format name:
// "png", "openexr", "tiff"); other formats keep their usual settings.
void SetCompression(const std::string& format, Compression compression,
                    OIIO::ImageSpec& image_spec);

// SampleType for a depth.
SampleType StoredTypeOf(ImageDepth depth);

}  // namespace tavix::cli
