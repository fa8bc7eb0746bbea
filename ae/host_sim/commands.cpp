// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The command driver: loading and registration, the per-call records each command is sent with,
// the commands themselves (smart render as its pre-render and render pair, over a layer the host
// downsamples), and the stored parameter values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "AE_PluginData.h"
#include "SPBasic.h"
#include "ae/host_sim/host_state.h"

namespace tavix::ae::host_sim {
namespace {

using internal::CallContext;
using internal::Frame;
using internal::State;

using PluginDataEntryFn = A_Err (*)(PF_PluginDataPtr, PF_PluginDataCB2, SPBasicSuite*, const char*,
                                    const char*);

constexpr PF_SpecVersion kHostSpecVersion{13, 29};
constexpr A_long kHostApplicationId = 0x46585443;  // the bytes 'FXTC'
constexpr A_long kChannelMaskArgb = 0xF;

// ---- Registration -------------------------------------------------------------------------------

std::string Text(const A_u_char* s) {
  // A null string becomes an empty one, because constructing std::string from null is undefined.
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

A_Err OnRegister(PF_PluginDataPtr data, const A_u_char* name, const A_u_char* match_name,
                 const A_u_char* category, const A_u_char* entry_point, A_long kind,
                 A_long api_major, A_long api_minor, A_long reserved_info,
                 const A_u_char* support_url) {
  // The host passes its Registration through the effect's entry function as an opaque pointer;
  // here it comes back and is given its real type.
  auto* r = reinterpret_cast<Registration*>(data);
  if (r == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return internal::Guarded(nullptr, "registration", [&]() -> A_Err {
    // Each registration overwrites the fields, so after two of them the count is 2 and the rest
    // describes the second.
    ++r->callbacks;
    r->name = Text(name);
    r->match_name = Text(match_name);
    r->category = Text(category);
    r->entry_point = Text(entry_point);
    r->support_url = Text(support_url);
    r->kind = kind;
    r->api_major = api_major;
    r->api_minor = api_minor;
    r->reserved_info = reserved_info;
    return A_Err{0};
  });
}

// ---- Per-call records ---------------------------------------------------------------------------

// Copies of the stored definitions for one command; index 0 carries `layer` when given.
struct ParamArray {
  // The pointers lead into this vector's buffer. Moving a ParamArray keeps them valid, since the
  // buffer moves along; a copy's pointers would still lead into the original.
  std::vector<PF_ParamDef> defs;
  std::vector<PF_ParamDef*> pointers;
};

ParamArray CopyParams(const State& s, const PF_EffectWorld* layer) {
  ParamArray a;
  a.defs.reserve(s.params.size());
  for (const StoredParam& p : s.params) a.defs.push_back(p.def);
  // Needs at least one definition. The constructor stores the layer parameter at index 0 and
  // ParamsSetup keeps it, so there is one.
  if (layer != nullptr) a.defs[0].u.ld = *layer;
  // Addresses are taken only once the vector is complete, as a reallocation would leave them
  // dangling.
  for (PF_ParamDef& d : a.defs) a.pointers.push_back(&d);
  // The closing null is not part of num_params: 3 definitions give 4 pointers.
  a.pointers.push_back(nullptr);
  return a;
}

PF_InData MakeInData(CallContext& call, A_long width, A_long height, PF_RationalScale dx,
                     PF_RationalScale dy) {
  // Reads the options and parameters without locking; the caller, RecordsFor, holds the lock.
  const State& s = *call.state;
  PF_InData in{};
  in.inter = internal::InteractCallbacks();
  // The call context travels as effect_ref, and the callbacks get back to the state, command and
  // frame through it. The context must therefore stay at this address until the command has
  // returned.
  in.effect_ref = reinterpret_cast<PF_ProgPtr>(&call);
  in.quality = 1;  // high
  in.version = kHostSpecVersion;
  in.appl_id = kHostApplicationId;
  in.num_params = s.ParamCount();
  in.current_time = s.options.current_time;
  in.time_step = s.options.time_step;
  // Ten steps long, held within A_long for any step the options give.
  in.total_time = static_cast<A_long>(std::clamp<long long>(10LL * s.options.time_step,
                                                            std::numeric_limits<A_long>::min(),
                                                            std::numeric_limits<A_long>::max()));
  in.local_time_step = s.options.time_step;
  in.time_scale = s.options.time_scale;
  in.width = width;
  in.height = height;
  in.extent_hint = PF_Rect{0, 0, width, height};
  in.downsample_x = dx;
  in.downsample_y = dy;
  in.pixel_aspect_ratio = PF_RationalScale{1, 1};
  in.pica_basicP = internal::BasicSuite();
  return in;
}

// The records of one command, taken under the lock: parameter copies (index 0 carrying `layer`
// when given) and in_data for a layer of width x height at the downsampling (dx, dy).
struct CommandRecords {
  ParamArray params;
  PF_InData in{};
};

CommandRecords RecordsFor(CallContext& call, const PF_EffectWorld* layer, A_long width,
                          A_long height, PF_RationalScale dx = {1, 1},
                          PF_RationalScale dy = {1, 1}) {
  // Held only while the copies are made. The command then runs on its own copies, so what the
  // effect writes into them does not reach the stored parameters by itself.
  std::lock_guard lock(call.state->mu);
  return {CopyParams(*call.state, layer), MakeInData(call, width, height, dx, dy)};
}

// Runs one command: `call` becomes the current call on this thread for its length.
PF_Err Invoke(CallContext& call, PF_Cmd cmd, PF_InData& in_data, PF_OutData* out_data,
              PF_ParamDef** params, PF_LayerDef* output, void* extra) {
  State& s = *call.state;
  call.cmd = cmd;
  PF_OutData own_out{};
  // Without an out_data from the caller, a local one is prefilled from in_data, so an effect that
  // leaves the parameter count and size alone reports them unchanged. Either way last_out gets a
  // copy.
  if (out_data == nullptr) {
    own_out.num_params = in_data.num_params;
    own_out.width = in_data.width;
    own_out.height = in_data.height;
    out_data = &own_out;
  }
  PF_Err err;
  {
    // The effect runs without the state's lock, because its callbacks change the same state. The
    // guard's scope ends the current call before the lock is taken, and also when the effect
    // throws.
    internal::CurrentCall current(&call);
    err = s.effect_main(cmd, &in_data, out_data, params, output, extra);
  }
  std::lock_guard lock(s.mu);
  // The copied effect_ref still holds the address of `call`, which ends with the caller's
  // function: it may be looked at later but not followed.
  s.last_in = in_data;
  s.last_out = *out_data;
  // EffectDepth picks the render depth from these flags, so GlobalSetup must have succeeded before
  // a render can be expected at the effect's declared depth. A failed setup leaves the earlier
  // flags in place.
  if (cmd == PF_Cmd_GLOBAL_SETUP && err == PF_Err_NONE) {
    s.out_flags = out_data->out_flags;
    s.out_flags2 = out_data->out_flags2;
  }
  return err;
}

// ---- The downsampled layer ----------------------------------------------------------------------

// The layer's size along one side at a downsampling factor, by the rule the effect applies to
// in_data: truncate(extent * num / max(1, den) + 0.5) in double precision, at least 1 (so a
// numerator of 0 or below gives one pixel) and at most INT32_MAX.
A_long DownsampledExtent(A_long extent, PF_RationalScale scale) {
  const double den = static_cast<double>(std::max<A_u_long>(1, scale.den));
  // For example, an extent of 101 at 1/2 gives 50.5 + 0.5 = 51, and an extent of 1 at 1/4 gives
  // 0.75, which is raised to 1 below.
  const double rounded = static_cast<double>(extent) * static_cast<double>(scale.num) / den + 0.5;
  // Compared before the cast, because converting a double outside the range of A_long is
  // undefined.
  if (rounded >= static_cast<double>(std::numeric_limits<A_long>::max())) {
    return std::numeric_limits<A_long>::max();
  }
  if (rounded < 1.0) return 1;
  return static_cast<A_long>(rounded);
}

// Nearest-sample downsampling of the full-resolution layer (transparent where the layer has no
// pixel); nothing when the layer is already at that size (the caller then uses the layer itself
// rather than a copy).
std::optional<Image> Downsample(const Image& full, PF_RationalScale sx, PF_RationalScale sy) {
  const A_long w = DownsampledExtent(full.width(), sx);
  const A_long h = DownsampledExtent(full.height(), sy);
  if (w == full.width() && h == full.height()) return std::nullopt;
  Image out(full.depth(), w, h);
  // An empty layer still gets an output of at least one pixel, as an extent of 0 comes out as 1.
  // There is no source pixel to read, so the copying has to be skipped.
  if (full.width() == 0 || full.height() == 0) return out;
  // Terms of 0 or below become 1, so the divisions below cannot divide by zero. The 64-bit type
  // keeps the products of coordinate and denominator from overflowing.
  const long long nx = sx.num > 0 ? sx.num : 1, dx = sx.den > 0 ? sx.den : 1;
  const long long ny = sy.num > 0 ? sy.num : 1, dy = sy.den > 0 ? sy.den : 1;
  for (int y = 0; y < h; ++y) {
    // At 1/2, output row 3 reads source row 6. A height of 101 gives 51 rows, and the last, row
    // 50, reads row 100.
    const int fy = static_cast<int>(std::min<long long>(full.height() - 1, y * dy / ny));
    for (int x = 0; x < w; ++x) {
      const int fx = static_cast<int>(std::min<long long>(full.width() - 1, x * dx / nx));
      std::memcpy(out.Address(x, y), full.Address(fx, fy),
                  static_cast<std::size_t>(full.pixel_size()));
    }
  }
  return out;
}

A_short BitDepth(Depth depth) {
  return static_cast<A_short>(depth == Depth::Float ? 32 : 8 * ChannelSize(depth));
}

Depth RenderDepthOf(const State& s, Depth composition) {
  std::lock_guard lock(s.mu);
  // The flags are those of the last successful GLOBAL_SETUP, read under a lock taken here.
  return EffectDepth(composition, s.out_flags, s.out_flags2);
}

// `image` at `depth`, in the same row layout (padding in bytes, which is a multiple of every
// smaller channel), converted as the host converts; nothing when it is at that depth already.
std::optional<Image> AtDepth(const Image& image, Depth depth, int row_padding = 0,
                             bool bottom_up = false) {
  // The empty result spares a copy and also tells the caller that its own image is the one in use,
  // so there is nothing to convert back.
  if (image.depth() == depth) return std::nullopt;
  Image converted(depth, image.width(), image.height(), row_padding, bottom_up);
  converted.ConvertFrom(image);
  return converted;
}

// ---- Smart render -------------------------------------------------------------------------------

SmartRenderResult RunSmartRender(State& s, const Image& input, const SmartRenderOptions& options,
                                 Image* given_output) {
  // The input is downsampled first and then converted to the effect's depth; pre-render and render
  // both work on that layer, and the output is converted back at the end. The pre-render data
  // lives from the first command until after the second.
  SmartRenderResult result;
  result.depth = RenderDepthOf(s, input.depth());
  // This and `converted` must live to the end of the function: the layer reference, and through it
  // the frame's pointer, may lead into either of them.
  const std::optional<Image> downsampled =
      Downsample(input, options.downsample_x, options.downsample_y);
  const Image& full_depth_layer = downsampled ? *downsampled : input;
  // The layer as the effect takes it.
  const std::optional<Image> converted = AtDepth(full_depth_layer, result.depth);
  const Image& layer = converted ? *converted : full_depth_layer;
  Frame frame;
  frame.layer = &layer;
  frame.full_width = input.width();
  frame.full_height = input.height();
  frame.input_row_padding = options.input_row_padding;
  CallContext call;
  call.state = &s;
  // One call and one frame serve both commands. That is how the rectangles granted at pre-render
  // are found again when the effect asks for the pixels at render.
  call.frame = &frame;

  // In pixels of the downsampled layer, not of the input: by default a layer 1920 wide at 1/2 is
  // requested from 0 to 960.
  const PF_LRect request = options.request.value_or(PF_LRect{0, 0, layer.width(), layer.height()});
  PF_PreRenderInput pre_in{};
  pre_in.output_request.rect = request;
  pre_in.output_request.channel_mask = kChannelMaskArgb;
  pre_in.bitdepth = BitDepth(result.depth);
  PF_PreRenderOutput pre_out{};
  PF_PreRenderCallbacks pre_cb = internal::PreRenderCallbacks();
  PF_PreRenderExtra pre_extra{&pre_in, &pre_out, &pre_cb};

  // in_data carries the full size together with the factors, and the effect works out the
  // downsampled size itself. No layer is put into parameter 0, so the pixels can only come from
  // the layer checkout.
  CommandRecords records = RecordsFor(call, nullptr, input.width(), input.height(),
                                      options.downsample_x, options.downsample_y);
  result.pre_render_err = Invoke(call, PF_Cmd_SMART_PRE_RENDER, records.in, nullptr,
                                 records.params.pointers.data(), nullptr, &pre_extra);
  result.pre_render = pre_out;
  // Without a delete function the host has no way to free the data, so this is noted as misuse and
  // the data is left alone.
  if (pre_out.pre_render_data != nullptr && pre_out.delete_pre_render_data_func == nullptr) {
    std::lock_guard lock(s.mu);
    s.Misuse("pre-render data without a delete function");
  }

  // A failed pre-render ends the frame: the render command is not sent, `rendered` is not set and
  // a caller's image is not touched.
  if (result.pre_render_err == PF_Err_NONE) {
    // The output world covers the effect's result rectangle within the request.
    result.output_rect = internal::Intersect(pre_out.result_rect, request);
    // The output world: the caller's image when it is at the effect's depth, else one the host
    // makes at that depth.
    Image made;
    Image* output = given_output;
    // A caller's image at the effect's depth is rendered into directly. Otherwise `made` takes its
    // size from the caller's image, or from the result rectangle when there is none: a rectangle
    // from 10 to 50 makes it 40 wide.
    if (output == nullptr || output->depth() != result.depth) {
      const bool given = output != nullptr;
      made = Image(result.depth,
                   given ? output->width() : result.output_rect.right - result.output_rect.left,
                   given ? output->height() : result.output_rect.bottom - result.output_rect.top,
                   options.output_row_padding, options.output_bottom_up);
      output = &made;
    }
    frame.output = output;
    PF_SmartRenderInput render_in{};
    render_in.output_request = pre_in.output_request;
    render_in.bitdepth = pre_in.bitdepth;
    render_in.pre_render_data = pre_out.pre_render_data;
    PF_SmartRenderCallbacks render_cb = internal::SmartRenderCallbacks();
    PF_SmartRenderExtra render_extra{&render_in, &render_cb};
    // Built anew, so anything the effect wrote into in_data or the parameter copies at pre-render
    // is not seen at render. Only pre_render_data carries over.
    records = RecordsFor(call, nullptr, input.width(), input.height(), options.downsample_x,
                         options.downsample_y);
    result.render_err = Invoke(call, PF_Cmd_SMART_RENDER, records.in, nullptr,
                               records.params.pointers.data(), nullptr, &render_extra);
    result.rendered = true;
    // Back to the composition's depth: into the caller's image when the effect succeeded.
    if (given_output == nullptr) {
      // Without a caller's image the effect always rendered into `made`. At the composition's
      // depth already, AtDepth returns nothing and `made` itself is moved out. This happens after
      // a failed render too.
      std::optional<Image> back =
          AtDepth(made, input.depth(), options.output_row_padding, options.output_bottom_up);
      result.output = back ? std::move(*back) : std::move(made);
    } else if (output != given_output && result.render_err == PF_Err_NONE) {
      // After a failed render, a caller's image of another depth keeps its old pixels. One at the
      // effect's depth was the output world itself and holds whatever the effect wrote before
      // failing.
      given_output->ConvertFrom(made);
    }
  }

  // The host deletes the pre-render data itself once the frame is done.
  if (pre_out.pre_render_data != nullptr && pre_out.delete_pre_render_data_func != nullptr) {
    // Reached after a failure in either command too, so data handed over by a failed pre-render is
    // still deleted. It is the effect's own code, so it is called before the lock is taken.
    pre_out.delete_pre_render_data_func(pre_out.pre_render_data);
    std::lock_guard lock(s.mu);
    ++s.records.pre_render_deletions;
  }
  result.layer_checkouts = frame.checkouts;
  return result;
}

}  // namespace

// ---- Depth --------------------------------------------------------------------------------------

Depth EffectDepth(Depth composition, A_long out_flags, A_long out_flags2) {
  const auto has = [](A_long word, A_long flag) { return (word & flag) == flag; };
  const bool deep = has(out_flags, PF_OutFlag_DEEP_COLOR_AWARE);
  // Float needs both flags, since it is offered through smart render only. Without one of them a
  // float composition falls back to 16 bits when the effect is deep-colour aware, else to 8. A
  // 16-bit composition looks at the deep flag alone, so an effect with only the float flags gets 8
  // bits.
  const bool floats = has(out_flags2, PF_OutFlag2_FLOAT_COLOR_AWARE) &&
                      has(out_flags2, PF_OutFlag2_SUPPORTS_SMART_RENDER);
  if (composition == Depth::Float && floats) return Depth::Float;
  if (composition != Depth::U8 && deep) return Depth::U16;
  return Depth::U8;
}

// ---- Host ---------------------------------------------------------------------------------------

Host::Host(const std::string& plugin_path, HostOptions options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  s.library = std::make_unique<platform::PluginLibrary>(plugin_path);
  s.effect_main = s.library->Find<internal::EffectMainFn>("EffectMain");
  auto entry = s.library->Find<PluginDataEntryFn>("PluginDataEntryFunction2");
  // Both exports are checked before either is called, so a library lacking one of them fails here
  // with its path in the message.
  if (s.effect_main == nullptr || entry == nullptr) {
    throw std::runtime_error(plugin_path +
                             " does not export EffectMain and PluginDataEntryFunction2");
  }
  // The host supplies the input layer as parameter 0 itself, so the effect's first add_param lands
  // at index 1.
  StoredParam layer;
  layer.def.param_type = PF_Param_LAYER;
  s.params.push_back(layer);
  // An error from the entry function does not throw; it is kept beside the registered names for
  // the caller to inspect.
  s.registration.result = entry(reinterpret_cast<PF_PluginDataPtr>(&s.registration), &OnRegister,
                                internal::BasicSuite(), "Tavix Host Simulation", "1.0");
}

Host::~Host() = default;

const Registration& Host::registration() const {
  return state_->registration;
}
// Commands build in_data from the options each time, so a change made through this reference shows
// from the next command on.
HostOptions& Host::options() {
  return state_->options;
}

PF_Err Host::Call(PF_Cmd cmd, PF_OutData* out_data, PF_LayerDef* output, void* extra) {
  CallContext call;
  call.state = state_.get();
  // These commands have no layer, so in_data gives a size of 0 x 0 at full resolution and
  // parameter 0 carries no pixels.
  CommandRecords records = RecordsFor(call, nullptr, 0, 0);
  return Invoke(call, cmd, records.in, out_data, records.params.pointers.data(), output, extra);
}

PF_Err Host::About() {
  return Call(PF_Cmd_ABOUT);
}
PF_Err Host::GlobalSetup() {
  return Call(PF_Cmd_GLOBAL_SETUP);
}

PF_Err Host::ParamsSetup() {
  {
    std::lock_guard lock(state_->mu);
    // Drops what an earlier setup added but keeps the host's layer at index 0; otherwise a second
    // setup would append its parameters after the first ones. The lock is confined to this block
    // because Call takes it again.
    state_->params.resize(1);
  }
  return Call(PF_Cmd_PARAMS_SETUP);
}

PF_Err Host::UserChangedParam(PF_ParamIndex index) {
  State& s = *state_;
  CallContext call;
  call.state = &s;
  CommandRecords records = RecordsFor(call, nullptr, 0, 0);
  std::vector<PF_ParamDef>& defs = records.params.defs;
  // Cleared in the copies, so any flag found after the command was set by this command.
  for (PF_ParamDef& d : defs) d.uu.change_flags = 0;
  PF_UserChangedParamExtra extra{index};
  const PF_Err err = Invoke(call, PF_Cmd_USER_CHANGED_PARAM, records.in, nullptr,
                            records.params.pointers.data(), nullptr, &extra);
  // Like the host: take back every value the effect marked as changed.
  std::lock_guard lock(s.mu);
  // Holds the flags of the latest USER_CHANGED_PARAM only; the other records pile up.
  s.records.change_flags.clear();
  // Starts at 1 because the layer parameter is never taken back.
  for (std::size_t i = 1; i < defs.size() && i < s.params.size(); ++i) {
    const PF_ChangeFlags flags = defs[i].uu.change_flags;
    if (flags == 0) continue;
    s.records.change_flags[static_cast<int>(i)] = flags;
    // The flags are recorded whatever they are, but the value is taken back only with
    // CHANGED_VALUE. A value the effect altered without marking it is lost with the copy. The
    // command's error is not consulted, so marked values are kept even when it failed.
    if ((flags & PF_ChangeFlag_CHANGED_VALUE) == 0) continue;
    StoredParam& p = s.params[i];
    p.def.u = defs[i].u;
    // Copying the union also copied the effect's names pointer, so it is set back to the names the
    // host stores.
    if (p.def.param_type == PF_Param_POPUP) p.def.u.pd.u.namesptr = p.names.c_str();
    if (p.def.param_type == PF_Param_BUTTON) p.def.u.button_d.u.namesptr = p.names.c_str();
  }
  return err;
}

PF_Err Host::UpdateParamsUI() {
  return Call(PF_Cmd_UPDATE_PARAMS_UI);
}

PF_Err Host::LegacyRender(const Image& input, Image& output) {
  const Depth depth = RenderDepthOf(*state_, input.depth());
  const std::optional<Image> layer = AtDepth(input, depth);
  // A converted output starts with the caller's present pixels, so what the effect leaves
  // unwritten survives the way there and back, apart from any rounding in the conversion.
  std::optional<Image> world = AtDepth(output, depth);
  CallContext call;
  call.state = state_.get();
  const Image& in = layer ? *layer : input;
  // Unlike in smart render, the effect gets its input pixels here in parameter 0, and in_data has
  // the layer's own size with both factors at 1/1.
  CommandRecords records = RecordsFor(call, in.world(), in.width(), in.height());
  const PF_Err err =
      Invoke(call, PF_Cmd_RENDER, records.in, nullptr, records.params.pointers.data(),
             world ? world->world() : output.world(), nullptr);
  // When the effect fails, an output of another depth is left as it was; at the effect's depth it
  // was rendered into directly.
  if (world && err == PF_Err_NONE) output.ConvertFrom(*world);
  return err;
}

Depth Host::RenderDepth(Depth composition) const {
  return RenderDepthOf(*state_, composition);
}

SmartRenderResult Host::SmartRender(const Image& input, const SmartRenderOptions& options) {
  return RunSmartRender(*state_, input, options, nullptr);
}

SmartRenderResult Host::SmartRender(const Image& input, Image& output,
                                    const SmartRenderOptions& options) {
  SmartRenderOptions o = options;
  // Any request in the options is replaced: the output image sets the area, starting at the
  // layer's origin.
  o.request = PF_LRect{0, 0, output.width(), output.height()};
  return RunSmartRender(*state_, input, o, &output);
}

// ---- Parameters ---------------------------------------------------------------------------------

int Host::param_count() const {
  std::lock_guard lock(state_->mu);
  return state_->ParamCount();
}

const StoredParam& Host::param(int index) const {
  std::lock_guard lock(state_->mu);
  // at() throws std::out_of_range for a bad index. A negative one turns into a huge unsigned value
  // and is caught the same way. The reference outlives the lock and shows later changes to the
  // parameter.
  return state_->params.at(static_cast<std::size_t>(index));
}

namespace {

// Expects the caller to hold the lock for as long as it uses the returned reference. The type
// check matters because the value sits in a union: writing the wrong member would corrupt another
// kind of parameter.
PF_ParamDef& ParamOfType(State& s, int index, PF_ParamType type) {
  if (index < 0 || index >= s.ParamCount()) {
    throw std::out_of_range("no parameter " + std::to_string(index));
  }
  PF_ParamDef& def = s.params[static_cast<std::size_t>(index)].def;
  if (def.param_type != type) {
    throw std::logic_error("parameter " + std::to_string(index) + " has another type");
  }
  return def;
}

}  // namespace

// The setters write the stored value that later commands copy and CheckoutParam hands out. They do
// not check its range, record a change flag or send USER_CHANGED_PARAM; call UserChangedParam for
// that.
void Host::SetPopup(int index, A_long value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_POPUP).u.pd.value = value;
}
void Host::SetColour(int index, PF_Pixel value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_COLOR).u.cd.value = value;
}
void Host::SetFloat(int index, double value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_FLOAT_SLIDER).u.fs_d.value = value;
}

}  // namespace tavix::ae::host_sim
