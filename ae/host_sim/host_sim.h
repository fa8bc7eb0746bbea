// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A simulation of the host application for an effect plug-in, used by the end-to-end tests, the
// command-line renderer, the Windows check and the benchmarks. It loads the plug-in library at run
// time, registers it, and then plays the host application: it fills the per-call records, serves
// the suites and callbacks the effect uses, owns the parameter values and the images, spreads pixel
// iteration over threads, injects faults on request and accounts for every reference the effect
// takes.
//
// effect_ref is a pointer to the host's record of the command being run (one per command, and
// one shared by the pre-render and render of a smart-rendered frame).
//
// Threads: one Host may run several SmartRender/LegacyRender calls at once (each call gets its
// own effect_ref and call state); parameter changes (Set*, UserChangedParam, ParamsSetup) must
// not run at the same time as anything else on the same Host.
//
// The simulation knows the host interface, not any one effect: parameters are addressed by index.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"
#include "ae/host_sim/image.h"

namespace tavix::ae::host_sim {

// ---- Faults -------------------------------------------------------------------------------------

// The host calls that can be made to fail.
enum class Callback {
  AddParam,               // index: the position the parameter would take (1..)
  CheckoutParam,          // index: the parameter index
  CheckoutLayer,          // pre-render layer checkout
  CheckoutLayerPixels,    // smart-render input checkout
  CheckoutOutput,         // smart-render output checkout
  UpdateParamUI,          // index: the parameter index
  GetPixelFormat,         // PF World Suite
  GetNewEffectForEffect,  // AEGP PF Interface Suite
  GetNewEffectStream,     // AEGP Stream Suite, index: the parameter index
  SetDynamicStreamFlag,   // AEGP Dynamic Stream Suite, index: the stream's parameter index
};

inline constexpr int kAnyIndex = -1;
inline constexpr int kAnyVersion = -1;

// ---- Depth --------------------------------------------------------------------------------------

// The depth the host renders an effect at, in a composition of depth `composition`, for the
// global flags the effect's GLOBAL_SETUP wrote: 16-bit worlds only to an effect that declares
// PF_OutFlag_DEEP_COLOR_AWARE, float worlds only to one that declares
// PF_OutFlag2_FLOAT_COLOR_AWARE together with PF_OutFlag2_SUPPORTS_SMART_RENDER; otherwise the
// deepest of the depths below that it takes, and at least 8 bits.
Depth EffectDepth(Depth composition, A_long out_flags, A_long out_flags2);

// ---- Records ------------------------------------------------------------------------------------

// What PluginDataEntryFunction2 told the host.
struct Registration {
  A_Err result = 0;   // the entry function's return value
  int callbacks = 0;  // how many times it called the host back
  std::string name, match_name, category, entry_point, support_url;
  A_long kind = 0, api_major = 0, api_minor = 0, reserved_info = 0;
};

// A parameter as the host stores it (value included); popup and button strings are the host's.
struct StoredParam {
  PF_ParamDef def{};
  std::string names;  // popup choices or button text (namesptr), empty for other types
};

// One call of the pre-render checkout_layer callback and what the host answered.
struct LayerCheckout {
  PF_ParamIndex index = 0;
  A_long checkout_id = 0;
  PF_RenderRequest request{};
  A_long what_time = 0, time_step = 0;
  A_u_long time_scale = 0;
  PF_Err result = 0;
  PF_CheckoutResult answer{};
};

// One checkout_param call.
struct ParamCheckout {
  PF_ParamIndex index = 0;
  A_long what_time = 0, time_step = 0;
  A_u_long time_scale = 0;
  PF_Err result = 0;
};

// One call the effect made into the host: `name` is the function ("AcquireSuite",
// "checkout_param", "PF_GetPixelFormat", "iterate", ...), `detail` what it was about: the suite
// ("PF World Suite/2"), the parameter or stream index, the checkout id or the depth; it may be
// empty.
struct HostCall {
  std::string name;
  std::string detail;
};

// What the host saw the effect do, in one copy (Host::records()).
struct Records {
  // Every call into the host, in order: suite acquisitions and releases, the callbacks of in_data
  // and of smart render, and the functions of the suites.
  std::vector<HostCall> host_calls;
  // Change flags the effect set per index in the last UserChangedParam.
  std::map<int, PF_ChangeFlags> change_flags;
  // Last definition PF_UpdateParamUI received per index, and how often it was called per index.
  std::map<int, PF_ParamDef> ui_updates;
  std::map<int, int> ui_update_counts;
  // The HIDDEN dynamic-stream flag as last set per parameter index.
  std::map<int, bool> hidden_flags;
  // Every checkout_param call and every checkout_layer call, in order.
  std::vector<ParamCheckout> param_checkouts;
  std::vector<LayerCheckout> layer_checkouts;
  // Iterate calls per depth, and how many pixel-function calls they made in all.
  std::map<Depth, int> iterate_calls;
  long long pixel_calls = 0;
  // How many times each suite was acquired ("name/version").
  std::map<std::string, int> suite_acquisitions;
  // Number of times the host called a pre-render data delete function.
  int pre_render_deletions = 0;
};

// Smart render of one frame: SMART_PRE_RENDER then SMART_RENDER.
struct SmartRenderOptions {
  // Output request rectangle in downsampled layer coordinates; default: the whole layer.
  std::optional<PF_LRect> request;
  PF_RationalScale downsample_x{1, 1};
  PF_RationalScale downsample_y{1, 1};
  int input_row_padding = 0;   // padding of the input world handed out by checkout_layer_pixels
  int output_row_padding = 0;  // padding of the output world the host makes
  bool output_bottom_up = false;
};

struct SmartRenderResult {
  PF_Err pre_render_err = 0;
  PF_Err render_err = 0;                       // 0 when SMART_RENDER was not sent
  bool rendered = false;                       // SMART_RENDER was sent (pre-render succeeded)
  PF_PreRenderOutput pre_render{};             // as the effect filled it (its data already deleted)
  std::vector<LayerCheckout> layer_checkouts;  // the effect's checkout_layer calls
  // The output world: the result rectangle (request clipped by the effect) of the
  // downsampled layer, at the input's depth; empty when an output image was given.
  Image output;
  PF_LRect output_rect{};  // where the output world lies in downsampled layer coordinates
  // The depth of the worlds the effect was handed (Host::RenderDepth of the input's depth). When
  // it is not the input's, the host converted the layer to it and the effect's output back to
  // the input's depth, into `output` or the caller's image.
  Depth depth = Depth::U8;
};

// ---- The host -----------------------------------------------------------------------------------

struct HostOptions {
  int threads = 4;          // threads the iterate suites spread rows over (at least 1)
  A_long current_time = 0;  // in_data times
  A_long time_step = 100;
  A_u_long time_scale = 2400;
};

class Host {
 public:
  // Loads the plug-in library at `plugin_path` and registers it; throws std::runtime_error when
  // the library or one of its two entry points cannot be found.
  explicit Host(const std::string& plugin_path, HostOptions options = {});
  // Deletes any pre-render data still held and unloads the library.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Registration as recorded at load time.
  const Registration& registration() const;
  HostOptions& options();

  // ---- Commands (each returns EffectMain's result) --------------------------------------------
  // Sends any command with the host's records: in_data filled from the options (layer size 0,
  // full resolution), `out_data` (default: host-owned, zero-filled except num_params = current
  // count), the host's parameter array (index 0 a layer without pixels), `output`, `extra`.
  PF_Err Call(PF_Cmd cmd, PF_OutData* out_data = nullptr, PF_LayerDef* output = nullptr,
              void* extra = nullptr);
  // PF_Cmd_ABOUT; the text is in last_out_data().return_msg.
  PF_Err About();
  // PF_Cmd_GLOBAL_SETUP.
  PF_Err GlobalSetup();
  // PF_Cmd_PARAMS_SETUP: the host forgets earlier definitions first; add_param fills them.
  PF_Err ParamsSetup();
  // PF_Cmd_USER_CHANGED_PARAM for `index`; values marked PF_ChangeFlag_CHANGED_VALUE are kept.
  PF_Err UserChangedParam(PF_ParamIndex index);
  // PF_Cmd_UPDATE_PARAMS_UI; received interface flags are applied to the stored definitions.
  PF_Err UpdateParamsUI();
  // PF_Cmd_RENDER of `input` into `output` (same depth and size), rendered at RenderDepth of
  // their depth: directly over both images when it is theirs, otherwise over copies of them
  // converted to it, the output copy converted back into `output` when the effect succeeds.
  PF_Err LegacyRender(const Image& input, Image& output);
  // SMART_PRE_RENDER then SMART_RENDER of `input` (the full-resolution layer, downsampled by
  // the host by nearest sample to the size the effect computes from in_data: each side
  // truncate(extent * num / max(1, den) + 0.5), at least 1); the output world is made by the host.
  SmartRenderResult SmartRender(const Image& input, const SmartRenderOptions& options = {});
  // As above, rendering into `output` (same depth as `input`): the request is (0, 0, output
  // width, output height), which should lie within the downsampled layer.
  SmartRenderResult SmartRender(const Image& input, Image& output,
                                const SmartRenderOptions& options = {});

  // The depth this host renders the effect at in a composition of depth `composition`
  // (EffectDepth), from the flags of the last GLOBAL_SETUP that succeeded: 8 bits before one.
  Depth RenderDepth(Depth composition) const;

  // ---- The iterate suites outside a command --------------------------------------------------
  // The iterate suite of fn's depth, called as the effect calls it while rendering: `fn` runs
  // once per pixel of `dst` with `refcon`, handed src's pixel at the same (x, y) (a transparent
  // one where src has none), rows spread over options().threads threads. Checked, recorded and
  // open to faults like the effect's own calls; `src` is only read. Lets a caller measure the
  // host's iteration with a pixel function of its own.
  PF_Err Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixel8Func fn);
  PF_Err Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixel16Func fn);
  PF_Err Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixelFloatFunc fn);

  // ---- Parameters -----------------------------------------------------------------------------
  // Parameter count including the input layer (1 before ParamsSetup).
  int param_count() const;
  // The stored definition of parameter `index` (0 is the input layer).
  const StoredParam& param(int index) const;
  // Sets the value of popup, colour or float slider `index` (throws std::out_of_range/logic_error
  // for a wrong index or type).
  void SetPopup(int index, A_long value);
  void SetColour(int index, PF_Pixel value);
  void SetFloat(int index, double value);

  // ---- Records of the last commands -----------------------------------------------------------
  const PF_InData& last_in_data() const;
  const PF_OutData& last_out_data() const;
  // A copy of everything recorded since the last ClearRecords.
  Records records() const;
  // Forgets the records (not the accounting).
  void ClearRecords();

  // ---- Faults ---------------------------------------------------------------------------------
  // AcquireSuite of `name` fails: of that one `version`, or of every version with kAnyVersion
  // (a host that predates a version of a suite serves the older ones only).
  void RemoveSuite(const std::string& name, int version = kAnyVersion);
  // `callback` returns `code` (for calls on `index` only, or all with kAnyIndex) and hands out
  // nothing.
  void FailCallback(Callback callback, PF_Err code, int index = kAnyIndex);
  // An AEGP call that hands out a reference succeeds but hands out none (null).
  void ReturnNoReference(Callback callback, int index = kAnyIndex);
  // PF_GetPixelFormat reports `format` for every world.
  void ReportPixelFormat(PF_PixelFormat format);
  // The `n`th call into the host from now on (0: the next), counted as Records::host_calls counts
  // them, fails with `code`: an acquisition finds no suite; a call that hands something out
  // returns `code` and hands out nothing; a call that takes something back (release, check-in,
  // dispose) returns `code` and takes it back all the same; iterate returns `code` without
  // calling the pixel function; sprintf writes nothing and returns -1; any other returns `code`
  // and changes nothing.
  void FailNthCall(long long n, PF_Err code);
  // Removes every fault, a pending FailNthCall included.
  void ClearFaults();

  // ---- Accounting -----------------------------------------------------------------------------
  // Empty when every acquired suite was released, every checked-out parameter and layer checked
  // in, every AEGP effect and stream reference disposed, pre-render data deleted exactly once and
  // no callback was misused; otherwise one line per problem.
  std::string Imbalance() const;

  struct State;  // the implementation's state (public only for the C callbacks)

 private:
  std::unique_ptr<State> state_;
};

}  // namespace tavix::ae::host_sim
