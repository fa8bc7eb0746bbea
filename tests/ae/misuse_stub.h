// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The misuses the stub plug-in (misuse_stub.cpp) commits on demand, so that the host
// simulation's accounting can be seen to catch each one.
#pragma once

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

}  // namespace tavix::ae::host_sim::stub
