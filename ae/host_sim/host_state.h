// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The simulation's own state and the pieces its source files share; not for users of the
// simulation.
//
// The plug-in reaches the host in two ways. Calls that carry effect_ref (the interact and
// smart-render callbacks, PF_UpdateParamUI, AEGP_GetNewEffectForEffect, iterate through in_data)
// find their call through it: effect_ref points at the CallContext of the command being run.
// Calls that carry no such reference (AcquireSuite, ReleaseSuite, PF_GetPixelFormat and the AEGP
// calls on effect and stream references) find it through a thread-local pointer, set for the
// length of each EffectMain call on the thread that makes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectPixelFormat.h"
#include "SPBasic.h"
#include "ae/host_sim/host_sim.h"
#include "platform/plugin_library.h"

namespace tavix::ae::host_sim {

namespace internal {

using EffectMainFn = PF_Err (*)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*,
                                void*);

inline constexpr std::uint32_t kCallMagic = 0x43485654u;
inline constexpr std::uint32_t kRefMagic = 0x52485654u;

struct Frame;

// One EffectMain call (or one pre-render/render pair); effect_ref points here.
struct CallContext {
  std::uint32_t magic = kCallMagic;
  Host::State* state = nullptr;
  PF_Cmd cmd = 0;
  Frame* frame = nullptr;
};

// The layer and worlds of one smart-rendered frame.
struct Frame {
  const Image* layer = nullptr;  // at the current downsampling
  A_long full_width = 0, full_height = 0;
  int input_row_padding = 0;
  std::map<A_long, PF_LRect> granted;               // checkout id -> rectangle granted
  std::set<A_long> refused;                         // checkout ids whose pre-render checkout failed
  std::map<A_long, std::unique_ptr<Image>> inputs;  // checkout id -> input world of its own
  std::map<A_long, PF_EffectWorld> input_views;     // checkout id -> world over the layer
  Image* output = nullptr;
  std::vector<LayerCheckout> checkouts;
};

// An AEGP effect or stream reference handed out by the host.
struct AegpRef {
  std::uint32_t magic = kRefMagic;
  bool stream = false;
  int index = 0;
  bool disposed = false;
};

// The call being run on this thread, for host calls that carry no effect_ref.
extern thread_local CallContext* t_call;

// Sets t_call for one EffectMain call and restores the previous one afterwards.
class CurrentCall {
 public:
  explicit CurrentCall(CallContext* call) : previous_(t_call) { t_call = call; }
  ~CurrentCall() { t_call = previous_; }
  CurrentCall(const CurrentCall&) = delete;
  CurrentCall& operator=(const CurrentCall&) = delete;

 private:
  CallContext* previous_;
};

// `a` clipped to `b`; empty rectangles keep their left and top.
inline PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b) {
  PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The depth of a host pixel-format code, or nothing for any other code.
inline std::optional<Depth> DepthOfFormat(A_long format) {
  switch (format) {
    case PF_PixelFormat_ARGB32:
      return Depth::U8;
    case PF_PixelFormat_ARGB64:
      return Depth::U16;
    case PF_PixelFormat_ARGB128:
      return Depth::Float;
    default:
      return std::nullopt;
  }
}

// ---- What each source file offers the others ----------------------------------------------------

// suites.cpp: the PICA basic suite handed to the plug-in in in_data and at registration.
SPBasicSuite* BasicSuite();
// suites.cpp: records a call of a host function the effect has no business calling.
void UnusedSlot() noexcept;

// The host's answer in a record slot it does not serve, made for the slot's own type whatever the
// SDK declares it as: a call is recorded as misuse and fails. Unserve(record.slot) installs it.
template <typename Fn>
struct Unserved;
template <typename R, typename... Args>
struct Unserved<R (*)(Args...)> {
  static R Call(Args...) noexcept {
    UnusedSlot();
    if constexpr (std::is_integral_v<R>) {
      return static_cast<R>(PF_Err_BAD_CALLBACK_PARAM);
    } else if constexpr (!std::is_void_v<R>) {
      return R{};
    }
  }
};
template <typename Fn>
void Unserve(Fn& slot) {
  slot = &Unserved<Fn>::Call;
}

// iterate.cpp: the iterate suites' functions.
PF_Err Iterate8(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                void* refcon, PF_IteratePixel8Func fn, PF_EffectWorld* dst);
PF_Err Iterate16(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                 void* refcon, PF_IteratePixel16Func fn, PF_EffectWorld* dst);
PF_Err IterateFloat(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst);

// callbacks.cpp: the interact callbacks of in_data and the smart-render callbacks.
PF_InteractCallbacks InteractCallbacks();
PF_PreRenderCallbacks PreRenderCallbacks();
PF_SmartRenderCallbacks SmartRenderCallbacks();

}  // namespace internal

struct Host::State {
  struct Fault {
    Callback callback;
    int index;
    PF_Err code;
    bool no_reference;
  };

  HostOptions options;
  std::unique_ptr<platform::PluginLibrary> library;
  internal::EffectMainFn effect_main = nullptr;
  Registration registration;

  mutable std::mutex mu;           // guards everything below
  std::deque<StoredParam> params;  // a deque keeps each element (and its names) in place
  PF_InData last_in{};
  PF_OutData last_out{};
  Records records;
  // The global flags of the last GLOBAL_SETUP that succeeded; they choose the render depth.
  A_long out_flags = 0, out_flags2 = 0;

  // Faults.
  std::set<std::pair<std::string, int>> removed_suites;  // name and version or kAnyVersion
  std::vector<Fault> faults;
  std::optional<PF_PixelFormat> reported_format;
  long long calls_made = 0;               // calls into the host so far
  std::optional<long long> failing_call;  // the number of the call that fails (FailNthCall)
  PF_Err failing_code = PF_Err_NONE;

  // Accounting.
  std::map<std::string, int> suites_held;
  std::multimap<const PF_ParamDef*, int> params_held;
  std::map<A_long, int> layers_held;
  std::vector<std::unique_ptr<internal::AegpRef>> refs;
  std::vector<std::string> misuse;

  // Callers hold `mu`.
  void Misuse(std::string what) { misuse.push_back(std::move(what)); }
  // Records one call into the host; true when it is the one FailNthCall chose to fail.
  bool Called(const char* name, std::string detail = {}) {
    records.host_calls.push_back({name, std::move(detail)});
    const bool fails = failing_call && *failing_call == calls_made;
    ++calls_made;
    if (fails) failing_call.reset();
    return fails;
  }
  // The fault injected for `callback` on `index`, if any.
  std::optional<Fault> FindFault(Callback callback, int index) const {
    for (const Fault& f : faults) {
      if (f.callback == callback && (f.index == kAnyIndex || f.index == index)) return f;
    }
    return std::nullopt;
  }
  internal::AegpRef* FindRef(const void* handle, bool stream) {
    for (auto& r : refs) {
      if (r.get() == handle && r->stream == stream) return r.get();
    }
    return nullptr;
  }
  int ParamCount() const { return static_cast<int>(params.size()); }
  bool SuiteRemoved(const std::string& name, int version) const {
    return removed_suites.count({name, kAnyVersion}) != 0 ||
           removed_suites.count({name, version}) != 0;
  }
};

namespace internal {

using State = Host::State;

// The call effect_ref stands for, or null when it is not one of the host's.
inline CallContext* CallOf(PF_ProgPtr effect_ref) {
  auto* call = reinterpret_cast<CallContext*>(effect_ref);
  return (call != nullptr && call->magic == kCallMagic) ? call : nullptr;
}

// Runs a callback body; nothing may unwind into the plug-in's C frames. An exception is recorded
// as misuse and answered with PF_Err_INTERNAL_STRUCT_DAMAGED.
template <typename F>
auto Guarded(State* state, const char* what, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    if (state != nullptr) {
      try {
        std::lock_guard lock(state->mu);
        state->Misuse(std::string("host callback ") + what + " failed with an exception");
      } catch (...) {
      }
    }
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

// The start every host callback shares: without a call (`call` null) it answers `no_call`;
// otherwise it takes the host's lock and runs `body(state, call)`, guarded as above. The body
// applies any injected fault itself, after checking its arguments.
template <typename Body>
auto Serve(CallContext* call, const char* what, Body&& body,
           int no_call = PF_Err_BAD_CALLBACK_PARAM) noexcept
    -> decltype(body(std::declval<State&>(), std::declval<CallContext&>())) {
  if (call == nullptr) return no_call;
  State& s = *call->state;
  return Guarded(&s, what, [&] {
    std::lock_guard lock(s.mu);
    return body(s, *call);
  });
}

}  // namespace internal
}  // namespace tavix::ae::host_sim
