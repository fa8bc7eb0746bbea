// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The misuses the stub plug-in (misuse_stub.cpp) commits on demand, so that the host
// simulation's accounting can be seen to catch each one, and the flags it declares on demand, so
// that the depth the host hands an effect can be seen from the effect's side.
#pragma once

#include <cstdint>

namespace tavix::ae::host_sim::stub {

enum class Misuse : int {
  kNone,                        // balanced: everything taken is given back
  kSuiteNeverReleased,          // UPDATE_PARAMS_UI
  kSuiteReleasedTwice,          // UPDATE_PARAMS_UI
  kParamNotCheckedIn,           // UPDATE_PARAMS_UI
  kParamCheckedInTwice,         // UPDATE_PARAMS_UI
  kParamOfNoIndex,              // UPDATE_PARAMS_UI
  kAddParamOutsideSetup,        // UPDATE_PARAMS_UI
  kEffectNotDisposed,           // UPDATE_PARAMS_UI
  kStreamNotDisposed,           // UPDATE_PARAMS_UI
  kEffectDisposedTwice,         // UPDATE_PARAMS_UI
  kLayerPixelsNotCheckedIn,     // SMART_RENDER
  kLayerPixelsCheckedInTwice,   // SMART_RENDER
  kPreRenderDataWithoutDelete,  // SMART_PRE_RENDER
};

// The stub's export that chooses the misuse of the commands that follow.
using SetMisuseFn = void (*)(Misuse);
inline constexpr char kSetMisuseName[] = "StubSetMisuse";

// The stub's export that sets the two flag words its GLOBAL_SETUP writes (both 0 until set).
using SetOutFlagsFn = void (*)(std::int32_t out_flags, std::int32_t out_flags2);
inline constexpr char kSetOutFlagsName[] = "StubSetOutFlags";

// What the stub was last handed: the pixel format of its output world, as the PF World Suite
// reports it (in RENDER and SMART_RENDER), and the bit depth of SMART_PRE_RENDER's input record.
// Both renders copy their input world's pixels into the output world where both are present.
struct Seen {
  std::int32_t output_format = 0;
  std::int32_t pre_render_bitdepth = 0;
};
using GetSeenFn = void (*)(Seen*);
inline constexpr char kGetSeenName[] = "StubGetSeen";

}  // namespace tavix::ae::host_sim::stub
