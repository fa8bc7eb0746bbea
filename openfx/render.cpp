// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "openfx/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/bands.h"
#include "engine/tone.h"
#include "openfx/host_calls.h"
#include "openfx/params.h"

namespace tavix::openfx {
namespace {

// An image fetched from a clip, released on every path.
class Image {
 public:
  Image(const Suites& suites) : suites_(suites) {}
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (handle_ != nullptr) suites_.image_effect->clipReleaseImage(handle_);
  }

  void Fetch(OfxImageEffectHandle effect, const char* clip_name, OfxTime time) {
    OfxImageClipHandle clip = nullptr;
    Check(suites_.image_effect->clipGetHandle(effect, clip_name, &clip, nullptr));
    if (suites_.image_effect->clipGetImage(clip, time, nullptr, &handle_) != kOfxStatOK) {
      handle_ = nullptr;
      throw HostFailure{kOfxStatFailed};
    }
    if (handle_ == nullptr) throw HostFailure{kOfxStatFailed};
    const Properties image(*suites_.property, handle_);
    data_ = image.Pointer(kOfxImagePropData);
    image.Ints(kOfxImagePropBounds, {&bounds_.x1, 4});
    row_bytes_ = image.Int(kOfxImagePropRowBytes);
    const char* depth = image.String(kOfxImageEffectPropPixelDepth);
    const char* components = image.String(kOfxImageEffectPropComponents);
    if (data_ == nullptr) throw HostFailure{kOfxStatFailed};
    // Without the state an image is taken as straight.
    char* premultiplication = nullptr;
    if (suites_.property->propGetString(handle_, kOfxImageEffectPropPreMultiplication, 0,
                                        &premultiplication) == kOfxStatOK &&
        premultiplication != nullptr) {
      premultiplied_ = std::strcmp(premultiplication, kOfxImagePreMultiplied) == 0;
    }
    if (std::strcmp(depth, kOfxBitDepthByte) == 0) {
      format_.depth = SampleDepth::U8;
    } else if (std::strcmp(depth, kOfxBitDepthShort) == 0) {
      format_.depth = SampleDepth::U16Full;
    } else if (std::strcmp(depth, kOfxBitDepthFloat) == 0) {
      format_.depth = SampleDepth::F32;
    } else {
      throw HostFailure{kOfxStatErrImageFormat};
    }
    if (std::strcmp(components, kOfxImageComponentRGBA) == 0) {
      format_.order = ChannelOrder::Rgba;
    } else if (std::strcmp(components, kOfxImageComponentRGB) == 0) {
      format_.order = ChannelOrder::Rgb;
      premultiplied_ = false;  // no alpha: opaque
    } else {
      throw HostFailure{kOfxStatErrImageFormat};
    }
    if (bounds_.x2 < bounds_.x1 || bounds_.y2 < bounds_.y1) {
      throw HostFailure{kOfxStatErrImageFormat};
    }
  }

  PixelLayout format() const { return format_; }
  const OfxRectI& bounds() const { return bounds_; }
  bool premultiplied() const { return premultiplied_; }
  std::ptrdiff_t row_bytes() const { return row_bytes_; }
  // The address of pixel (x, y), which must lie within the bounds.
  std::byte* At(int x, int y) const {
    return static_cast<std::byte*>(data_) +
           (static_cast<std::ptrdiff_t>(y) - bounds_.y1) * row_bytes_ +
           (static_cast<std::ptrdiff_t>(x) - bounds_.x1) *
               static_cast<std::ptrdiff_t>(BytesPerPixel(format_));
  }

 private:
  const Suites& suites_;
  OfxPropertySetHandle handle_ = nullptr;
  void* data_ = nullptr;
  OfxRectI bounds_{};
  std::ptrdiff_t row_bytes_ = 0;
  PixelLayout format_{};
  bool premultiplied_ = false;
};

// What every thread renders: a band of the window's rows.
struct Job {
  const RowToner* toner;
  const Image* source;
  const Image* output;
  OfxRectI window;  // within the output's bounds
  OfxRectI inside;  // the part of the window within the source's bounds; may be empty
  std::size_t bytes_per_pixel;
};

void RenderRows(const Job& job, int y1, int y2) {
  const std::size_t window_width = static_cast<std::size_t>(job.window.x2 - job.window.x1);
  for (int y = y1; y < y2; ++y) {
    std::byte* out = job.output->At(job.window.x1, y);
    // Outside the source's bounds the input is transparent black, and so is the output.
    if (y < job.inside.y1 || y >= job.inside.y2 || job.inside.x1 >= job.inside.x2) {
      std::memset(out, 0, window_width * job.bytes_per_pixel);
      continue;
    }
    const std::size_t left = static_cast<std::size_t>(job.inside.x1 - job.window.x1);
    const std::size_t width = static_cast<std::size_t>(job.inside.x2 - job.inside.x1);
    const std::size_t right = window_width - left - width;
    std::memset(out, 0, left * job.bytes_per_pixel);
    std::memset(out + (left + width) * job.bytes_per_pixel, 0, right * job.bytes_per_pixel);
    job.toner->ToneRow(job.source->At(job.inside.x1, y), out + left * job.bytes_per_pixel, width);
  }
}

void RenderBand(unsigned int index, unsigned int count, void* arg) {
  const Job& job = *static_cast<const Job*>(arg);
  const RowBand band =
      BandOf(static_cast<std::size_t>(job.window.y2 - job.window.y1), index, count);
  const int y1 = job.window.y1 + static_cast<int>(band.first);
  const int y2 = job.window.y1 + static_cast<int>(band.last);
  // Input in whole bands: one call tones every row, each image stepped by its own rows.
  if (job.inside.y1 <= y1 && y2 <= job.inside.y2 && job.inside.x1 == job.window.x1 &&
      job.inside.x2 == job.window.x2 && y1 < y2) {
    job.toner->ToneRows(job.source->At(job.window.x1, y1), job.source->row_bytes(),
                        job.output->At(job.window.x1, y1), job.output->row_bytes(),
                        static_cast<std::size_t>(job.window.x2 - job.window.x1),
                        static_cast<std::size_t>(y2 - y1));
    return;
  }
  RenderRows(job, y1, y2);
}

OfxRectI Intersection(const OfxRectI& a, const OfxRectI& b) {
  OfxRectI r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
             std::min(a.y2, b.y2)};
  if (r.x2 < r.x1) r.x2 = r.x1;
  if (r.y2 < r.y1) r.y2 = r.y1;
  return r;
}

}  // namespace

void Render(const Suites& suites, OfxImageEffectHandle effect, OfxPropertySetHandle in_args) {
  const Properties in(*suites.property, in_args);
  const OfxTime time = in.Double(kOfxPropTime);
  OfxRectI window{};
  in.Ints(kOfxImageEffectPropRenderWindow, {&window.x1, 4});
  OfxParamSetHandle params = nullptr;
  Check(suites.image_effect->getParamSet(effect, &params));
  const ToneValues values = ReadValues(suites, params, time);

  Image source(suites);
  Image output(suites);
  source.Fetch(effect, kOfxImageEffectSimpleSourceClipName, time);
  output.Fetch(effect, kOfxImageEffectOutputClipName, time);
  if (source.format().depth != output.format().depth ||
      source.format().order != output.format().order) {
    throw HostFailure{kOfxStatErrImageFormat};
  }

  const ToneTablePtr table = BuildToneTable(values);
  if (!table) throw HostFailure{kOfxStatErrMemory};
  // Premultiplied colour is divided, toned and multiplied again by the engine, in one pass.
  PixelLayout layout = output.format();
  layout.alpha = source.premultiplied() ? AlphaMode::Associated : AlphaMode::Straight;
  const RowToner toner(*table, layout);

  Job job{};
  job.toner = &toner;
  job.source = &source;
  job.output = &output;
  job.window = Intersection(window, output.bounds());
  job.inside = Intersection(job.window, source.bounds());
  job.bytes_per_pixel = BytesPerPixel(output.format());
  const unsigned int rows = static_cast<unsigned int>(job.window.y2 - job.window.y1);
  if (rows == 0 || job.window.x1 == job.window.x2) return;

  unsigned int threads = 1;
  if (suites.threads != nullptr && suites.threads->multiThreadNumCPUs(&threads) != kOfxStatOK) {
    threads = 1;
  }
  threads = std::clamp(threads, 1u, rows);
  if (suites.threads == nullptr || threads == 1) {
    RenderBand(0, 1, &job);
    return;
  }
  Check(suites.threads->multiThread(RenderBand, threads, &job));
}

}  // namespace tavix::openfx
