// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/render.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"
#include "ae/params.h"
#include "ae/suite_cache.h"
#include "engine/pixel_functions.h"

namespace tavix::ae {
namespace {

// The engine's pixels are declared without host headers but laid out exactly like the host's,
// so a host pixel pointer can be handed to the engine as is.
#define PIN_SAME_PIXEL_LAYOUT(HostPixel, EnginePixel)                                            \
  static_assert(sizeof(HostPixel) == sizeof(EnginePixel) &&                                      \
                alignof(HostPixel) == alignof(EnginePixel));                                     \
  static_assert(std::is_standard_layout_v<HostPixel> && std::is_standard_layout_v<EnginePixel>); \
  static_assert(std::is_same_v<decltype(HostPixel::alpha), decltype(EnginePixel::alpha)> &&      \
                std::is_same_v<decltype(HostPixel::red), decltype(EnginePixel::red)> &&          \
                std::is_same_v<decltype(HostPixel::green), decltype(EnginePixel::green)> &&      \
                std::is_same_v<decltype(HostPixel::blue), decltype(EnginePixel::blue)>);         \
  static_assert(offsetof(HostPixel, alpha) == offsetof(EnginePixel, alpha) &&                    \
                offsetof(HostPixel, red) == offsetof(EnginePixel, red) &&                        \
                offsetof(HostPixel, green) == offsetof(EnginePixel, green) &&                    \
                offsetof(HostPixel, blue) == offsetof(EnginePixel, blue))

PIN_SAME_PIXEL_LAYOUT(PF_Pixel8, tavix::Pixel8);
PIN_SAME_PIXEL_LAYOUT(PF_Pixel16, tavix::Pixel16);
PIN_SAME_PIXEL_LAYOUT(PF_PixelFloat, tavix::PixelFloat);
#undef PIN_SAME_PIXEL_LAYOUT

// A pixel callback of the host's exact type that forwards to an engine function of the same
// depth. The function itself is not cast: calling through a mismatched pointer type is undefined.
template <class HostPixel, class EnginePixel,
          std::int32_t (*EngineFunc)(void*, std::int32_t, std::int32_t, EnginePixel*, EnginePixel*)>
PF_Err HostPixelFunc(void* refcon, A_long x, A_long y, HostPixel* in, HostPixel* out) {
  return EngineFunc(refcon, x, y, reinterpret_cast<EnginePixel*>(in),
                    reinterpret_cast<EnginePixel*>(out));
}

// The engine's fast pixel functions of each depth, wrapped, by the index that
// ChooseFastPixelFunc gives for a table.
template <std::size_t... kIndex>
constexpr std::array<PF_IteratePixel8Func, sizeof...(kIndex)> FastPixelFuncs8(
    std::index_sequence<kIndex...>) {
  return {&HostPixelFunc<PF_Pixel8, tavix::Pixel8, &tavix::FastPixelFunc8<kIndex>>...};
}
template <std::size_t... kIndex>
constexpr std::array<PF_IteratePixel16Func, sizeof...(kIndex)> FastPixelFuncs16(
    std::index_sequence<kIndex...>) {
  return {&HostPixelFunc<PF_Pixel16, tavix::Pixel16, &tavix::FastPixelFunc16<kIndex>>...};
}
template <std::size_t... kIndex>
constexpr std::array<PF_IteratePixelFloatFunc, sizeof...(kIndex)> FastPixelFuncsFloat(
    std::index_sequence<kIndex...>) {
  return {&HostPixelFunc<PF_PixelFloat, tavix::PixelFloat, &tavix::FastPixelFuncFloat<kIndex>>...};
}
constexpr auto kFastIndices = std::make_index_sequence<tavix::kFastPixelFuncCount>{};
constexpr auto kFastPixelFuncs8 = FastPixelFuncs8(kFastIndices);
constexpr auto kFastPixelFuncs16 = FastPixelFuncs16(kFastIndices);
constexpr auto kFastPixelFuncsFloat = FastPixelFuncsFloat(kFastIndices);

A_long SaturateToLong(std::int64_t value) {
  return static_cast<A_long>(std::clamp<std::int64_t>(value, std::numeric_limits<A_long>::min(),
                                                      std::numeric_limits<A_long>::max()));
}

// The input layer's pixels, checked out for one smart render and checked back in when the render
// ends, however it ends (a missing iterate suite throws).
class InputPixels {
 public:
  InputPixels(PF_ProgPtr effect_ref, const PF_SmartRenderCallbacks& cb)
      : effect_ref_(effect_ref), cb_(cb) {
    err_ = cb_.checkout_layer_pixels(effect_ref_, 0, &world_);
  }
  InputPixels(const InputPixels&) = delete;
  InputPixels& operator=(const InputPixels&) = delete;
  ~InputPixels() {
    if (err_ == PF_Err_NONE) cb_.checkin_layer_pixels(effect_ref_, 0);
  }
  // Null unless the checkout succeeded.
  PF_EffectWorld* world() const { return err_ == PF_Err_NONE ? world_ : nullptr; }

 private:
  PF_ProgPtr effect_ref_;
  const PF_SmartRenderCallbacks& cb_;
  PF_Err err_ = PF_Err_NONE;
  PF_EffectWorld* world_ = nullptr;
};

// Parameters 1 to kParamCount - 1 checked out at the current time. Each one that was checked
// out is checked in by CheckIn or, failing that, when the object goes out of scope.
class CheckedOutParams {
 public:
  explicit CheckedOutParams(PF_InData* in_data) : in_data_(in_data) {
    const A_long step = std::max<A_long>(1, in_data->time_step);
    for (PF_ParamIndex i = 1; i < kParamCount; ++i) {
      const PF_Err err = in_data->inter.checkout_param(
          in_data->effect_ref, i, in_data->current_time, step, in_data->time_scale, &defs_[i]);
      checked_out_[i] = err == PF_Err_NONE;
      pointers_[i] = &defs_[i];
      // A button carries no value the render reads.
      const bool read = controls::ControlAtAeIndex(i)->kind != controls::Kind::Button;
      if (err != PF_Err_NONE && read && first_error_ == PF_Err_NONE) first_error_ = err;
    }
  }
  CheckedOutParams(const CheckedOutParams&) = delete;
  CheckedOutParams& operator=(const CheckedOutParams&) = delete;
  ~CheckedOutParams() { CheckIn(); }

  // The first failing checkout among the parameters the render reads, or 0.
  PF_Err FirstError() const { return first_error_; }
  // Indexed by parameter index; valid only when FirstError() is 0.
  const PF_ParamDef* const* Params() const { return pointers_; }

  void CheckIn() {
    for (PF_ParamIndex i = 1; i < kParamCount; ++i) {
      if (checked_out_[i]) in_data_->inter.checkin_param(in_data_->effect_ref, &defs_[i]);
      checked_out_[i] = false;
    }
  }

 private:
  PF_InData* in_data_;
  PF_ParamDef defs_[kParamCount] = {};
  const PF_ParamDef* pointers_[kParamCount] = {};
  bool checked_out_[kParamCount] = {};
  PF_Err first_error_ = PF_Err_NONE;
};

// The source window for the smart render's input. Output pixel (x, y) reads input pixel
// (x - offset_x, y - offset_y) when that lies inside the window [0, width) x [0, height), and
// transparent black otherwise. The input was checked out for the clipped request, whose top-left
// corner is the pre-render rectangle's (L, T) in layer space, while output coordinates start at
// the request's clipped top-left.
struct Window {
  SourceImage source;
  std::int32_t offset_x, offset_y, width, height;
};
Window WindowOf(const PF_EffectWorld* input, const PreRenderRecord* granted,
                const PF_LRect& request) {
  Window window{};
  if (input != nullptr) {
    window.source = SourceImage{input->data, input->rowbytes, input->width, input->height};
  }
  if (input == nullptr || granted == nullptr) return window;  // empty: all transparent black
  const std::int64_t left = granted->left, top = granted->top;
  window.offset_x = SaturateToLong(left - std::max<A_long>(0, request.left));
  window.offset_y = SaturateToLong(top - std::max<A_long>(0, request.top));
  window.width = SaturateToLong(
      std::max<std::int64_t>(0, std::min<std::int64_t>(granted->right - left, input->width)));
  window.height = SaturateToLong(
      std::max<std::int64_t>(0, std::min<std::int64_t>(granted->bottom - top, input->height)));
  return window;
}

}  // namespace

void DeletePreRenderRecord(void* record) {
  delete static_cast<PreRenderRecord*>(record);
}

A_long DownsampledExtent(A_long extent, PF_RationalScale downsample) {
  const double den = static_cast<double>(std::max<A_u_long>(1, downsample.den));
  const double scaled = static_cast<double>(extent) * static_cast<double>(downsample.num) / den;
  const double rounded = scaled + 0.5;
  // Clamp before converting: a double at or beyond 2^31 has no int32 value.
  if (rounded >= static_cast<double>(std::numeric_limits<A_long>::max())) {
    return std::numeric_limits<A_long>::max();
  }
  if (rounded < 1.0) return 1;
  return static_cast<A_long>(rounded);
}

PF_Err IterateWithToneTable(PF_InData* in_data, const ToneTable& table, PF_EffectWorld* src,
                            PF_EffectWorld* dst) {
  PF_PixelFormat format = PF_PixelFormat_ARGB32;
  {
    ScopedSuite<PF_WorldSuite2> worlds(in_data->pica_basicP);
    if (worlds) worlds->PF_GetPixelFormat(dst, &format);
  }
  SuiteCache suites(in_data->pica_basicP);
  // The iterate suites take a mutable refcon; the pixel functions only read the table.
  void* refcon = const_cast<ToneTable*>(&table);
  const A_long rows = dst->height;  // progress runs over the output's rows
  // The fast sibling of the depth's pixel function for this table, chosen once for the frame.
  const auto fast = static_cast<std::size_t>(ChooseFastPixelFunc(table));
  switch (format) {
    case PF_PixelFormat_ARGB128:
      return suites.Get<PF_iterateFloatSuite1>().iterate(in_data, 0, rows, src, nullptr, refcon,
                                                         kFastPixelFuncsFloat[fast], dst);
    case PF_PixelFormat_ARGB64:
      return suites.Get<PF_iterate16Suite2>().iterate(in_data, 0, rows, src, nullptr, refcon,
                                                      kFastPixelFuncs16[fast], dst);
    default:
      return suites.Get<PF_Iterate8Suite2>().iterate(in_data, 0, rows, src, nullptr, refcon,
                                                     kFastPixelFuncs8[fast], dst);
  }
}

PF_Err LegacyRender(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output) {
  const ToneTablePtr table = BuildToneTable(ReadToneValues(params));
  if (!table) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  // No source window: each pixel function reads the input pixel the iterator hands it.
  return IterateWithToneTable(in_data, *table, &params[kParamInput]->u.ld, output);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
  // The record comes first: when it cannot be had, the frame cannot be rendered, and failing
  // before anything is checked out or written leaves the host nothing to undo. Without it the
  // render would see no input and report a transparent frame as success.
  std::unique_ptr<PreRenderRecord> record(new (std::nothrow) PreRenderRecord{});
  if (!record) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  const A_long width = DownsampledExtent(in_data->width, in_data->downsample_x);
  const A_long height = DownsampledExtent(in_data->height, in_data->downsample_y);
  const PF_RenderRequest& request = extra->input->output_request;
  const PF_LRect result = {
      std::max<A_long>(0, request.rect.left), std::max<A_long>(0, request.rect.top),
      std::min(request.rect.right, width), std::min(request.rect.bottom, height)};

  PF_PreRenderOutput& out = *extra->output;
  out.result_rect = result;
  out.max_result_rect = PF_LRect{0, 0, width, height};
  out.solid = false;

  PF_RenderRequest layer_request = request;
  layer_request.rect = result;
  PF_CheckoutResult checkout{};
  // A failed checkout leaves `checkout` zeroed: the render then sees an empty input area.
  (void)extra->cb->checkout_layer(in_data->effect_ref, kParamInput, 0, &layer_request,
                                  in_data->current_time, std::max<A_long>(1, in_data->time_step),
                                  in_data->time_scale, &checkout);

  *record = PreRenderRecord{checkout.result_rect.left, checkout.result_rect.top,
                            checkout.result_rect.right, checkout.result_rect.bottom};
  // From here the host owns the record and frees it through the delete function.
  out.pre_render_data = record.release();
  out.delete_pre_render_data_func = &DeletePreRenderRecord;
  return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra) {
  // Locals are released in reverse order: table, parameters, then the input pixels.
  const InputPixels input(in_data->effect_ref, *extra->cb);

  PF_EffectWorld* output = nullptr;
  const PF_Err out_err = extra->cb->checkout_output(in_data->effect_ref, &output);
  if (out_err != PF_Err_NONE) return out_err;
  // A host that claims success but hands out no world leaves nothing to render into: a frame
  // rendered as nothing must not be reported as done.
  if (output == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  CheckedOutParams params(in_data);
  // A parameter that did not check out has no value to read; its error is the result.
  if (params.FirstError() != PF_Err_NONE) return params.FirstError();

  const ToneTablePtr table = BuildToneTable(ReadToneValues(params.Params()));
  if (!table) return PF_Err_INTERNAL_STRUCT_DAMAGED;
  params.CheckIn();
  PF_EffectWorld* const source = input.world();
  const Window window =
      WindowOf(source, static_cast<const PreRenderRecord*>(extra->input->pre_render_data),
               extra->input->output_request.rect);
  // When the window is the whole input, at the output's origin and of the output's size, the
  // iterator's own input pixel is the one the window would fetch: iterate over the input itself,
  // with the functions that read that pixel and skip the window's arithmetic (same bits).
  if (source != nullptr && source->data != nullptr && window.offset_x == 0 &&
      window.offset_y == 0 && window.width == source->width && window.height == source->height &&
      source->width == output->width && source->height == output->height) {
    return IterateWithToneTable(in_data, *table, source, output);
  }
  // Otherwise the pixel functions ignore the iterator's input pixel and fetch through the window.
  SetSourceWindow(*table, window.source, window.offset_x, window.offset_y, window.width,
                  window.height);
  return IterateWithToneTable(in_data, *table, output, output);
}

}  // namespace tavix::ae
