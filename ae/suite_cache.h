// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Access to host suites through the PICA basic suite, for the length of one command.
//
// SuiteCache: the suites a command may need, each acquired on first use and kept; all that were
// acquired are released when the cache goes out of scope, on every path (including a throw).
// A missing basic suite, or an acquisition that fails or yields null, throws the error code
// PF_Err_BAD_CALLBACK_PARAM (516), which EffectMain returns as the command's result.
//
// ScopedSuite: a suite taken right where it is used, with no throw; a missing suite is null and
// the caller skips that step.
#pragma once

#include <array>
#include <cstddef>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"

namespace tavix::ae {

// Name and version by which each suite is acquired. `kSlot` marks the suites kept in a SuiteCache.
template <class Suite>
struct SuiteId;

template <>
struct SuiteId<PF_ANSICallbacksSuite1> {
  static constexpr const char* kName = kPFANSISuite;
  static constexpr int kVersion = kPFANSISuiteVersion1;
  static constexpr std::size_t kSlot = 0;
};
template <>
struct SuiteId<PF_ParamUtilsSuite3> {
  static constexpr const char* kName = kPFParamUtilsSuite;
  static constexpr int kVersion = kPFParamUtilsSuiteVersion3;
  static constexpr std::size_t kSlot = 1;
};
template <>
struct SuiteId<PF_Iterate8Suite2> {
  static constexpr const char* kName = kPFIterate8Suite;
  static constexpr int kVersion = kPFIterate8SuiteVersion2;
  static constexpr std::size_t kSlot = 2;
};
template <>
struct SuiteId<PF_iterate16Suite2> {
  static constexpr const char* kName = kPFIterate16Suite;
  static constexpr int kVersion = kPFIterate16SuiteVersion2;
  static constexpr std::size_t kSlot = 3;
};
template <>
struct SuiteId<PF_iterateFloatSuite1> {
  static constexpr const char* kName = kPFIterateFloatSuite;
  static constexpr int kVersion = kPFIterateFloatSuiteVersion1;
  static constexpr std::size_t kSlot = 4;
};
inline constexpr std::size_t kCachedSuiteCount = 5;

template <>
struct SuiteId<PF_WorldSuite2> {
  static constexpr const char* kName = kPFWorldSuite;
  static constexpr int kVersion = kPFWorldSuiteVersion2;
};
template <>
struct SuiteId<AEGP_PFInterfaceSuite1> {
  static constexpr const char* kName = kAEGPPFInterfaceSuite;
  static constexpr int kVersion = kAEGPPFInterfaceSuiteVersion1;
};
template <>
struct SuiteId<AEGP_StreamSuite6> {
  static constexpr const char* kName = kAEGPStreamSuite;
  static constexpr int kVersion = kAEGPStreamSuiteVersion6;
};
template <>
struct SuiteId<AEGP_DynamicStreamSuite4> {
  static constexpr const char* kName = kAEGPDynamicStreamSuite;
  static constexpr int kVersion = kAEGPDynamicStreamSuiteVersion4;
};
template <>
struct SuiteId<AEGP_EffectSuite5> {
  static constexpr const char* kName = kAEGPEffectSuite;
  static constexpr int kVersion = kAEGPEffectSuiteVersion5;
};
// What hosts before 24.1 serve instead of version 5.
template <>
struct SuiteId<AEGP_EffectSuite4> {
  static constexpr const char* kName = kAEGPEffectSuite;
  static constexpr int kVersion = kAEGPEffectSuiteVersion4;
};

class SuiteCache {
 public:
  explicit SuiteCache(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
  }
  SuiteCache(const SuiteCache&) = delete;
  SuiteCache& operator=(const SuiteCache&) = delete;

  // Releases every suite the host handed out, last slot first. A suite whose acquisition
  // succeeded but yielded null still counts as handed out.
  ~SuiteCache() {
    for (std::size_t i = kCachedSuiteCount; i-- > 0;) {
      if (slots_[i].acquired) basic_->ReleaseSuite(slots_[i].name, slots_[i].version);
    }
  }

  template <class Suite>
  const Suite& Get() {
    using Id = SuiteId<Suite>;
    Slot& slot = slots_[Id::kSlot];
    if (!slot.acquired) {
      const void* suite = nullptr;
      if (basic_->AcquireSuite(Id::kName, Id::kVersion, &suite) != kSPNoError) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
      }
      slot = Slot{Id::kName, Id::kVersion, true, suite};
    }
    if (slot.suite == nullptr) throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    return *static_cast<const Suite*>(slot.suite);
  }

 private:
  struct Slot {
    const char* name = nullptr;
    int version = 0;
    bool acquired = false;
    const void* suite = nullptr;
  };
  const SPBasicSuite* basic_;
  std::array<Slot, kCachedSuiteCount> slots_{};
};

template <class Suite>
class ScopedSuite {
 public:
  explicit ScopedSuite(const SPBasicSuite* basic) : basic_(basic) {
    if (basic_ == nullptr) return;
    const void* suite = nullptr;
    acquired_ =
        basic_->AcquireSuite(SuiteId<Suite>::kName, SuiteId<Suite>::kVersion, &suite) == kSPNoError;
    if (acquired_) suite_ = static_cast<const Suite*>(suite);
  }
  ScopedSuite(const ScopedSuite&) = delete;
  ScopedSuite& operator=(const ScopedSuite&) = delete;
  ~ScopedSuite() { Release(); }

  // Hands the suite back now rather than at the end of the scope.
  void Release() {
    if (acquired_) basic_->ReleaseSuite(SuiteId<Suite>::kName, SuiteId<Suite>::kVersion);
    acquired_ = false;
    suite_ = nullptr;
  }

  // Null when the host does not offer the suite.
  const Suite* get() const { return suite_; }
  const Suite* operator->() const { return suite_; }
  explicit operator bool() const { return suite_ != nullptr; }

 private:
  const SPBasicSuite* basic_;
  bool acquired_ = false;
  const Suite* suite_ = nullptr;
};

}  // namespace tavix::ae
