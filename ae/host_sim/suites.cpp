// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The suites the host serves: the PICA basic suite that hands them out, and the ANSI, parameter
// utility, world and AEGP suites the effect uses. Every slot the effect has no business calling
// records a misuse.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"
#include "ae/host_sim/host_state.h"

namespace tavix::ae::host_sim::internal {

// Serves the effect's suite calls by routing each one through Serve, which hands the callback the
// host state to count, check and answer against. The effect enters through BasicSuite, acquires a
// record from the single Suites table by name and version, and calls the functions in its slots.
// Callbacks that are passed an effect_ref find their call from it; the others depend on t_call,
// the command running on this thread. Callbacks that can be made to fail ask State::Called first,
// so a misused call is counted too. AEGP references and suite hold counts live in State, where
// later calls are checked against them.
thread_local CallContext* t_call = nullptr;

// Does nothing when no command is set on this thread, as there is then no state to record in.
// Locking and building the message can throw, and an exception leaving a noexcept function would
// end the process, so everything is caught here.
void UnusedSlot() noexcept {
  if (t_call != nullptr) {
    try {
      std::lock_guard lock(t_call->state->mu);
      t_call->state->Misuse("an unimplemented host function was called");
    } catch (...) {
    }
  }
}

namespace {

constexpr SPErr kSuiteNotFound = 0x53214664;  // the bytes 'S!Fd'

// Joins name and version so that each version is counted by itself: "X" at version 2 becomes
// "X/2".
std::string SuiteKey(const char* name, int version) {
  return std::string(name) + "/" + std::to_string(version);
}

// ---- PF suites ----------------------------------------------------------------------------------

int AnsiSprintf(A_char* buffer, const A_char* format, ...) {
  // Non-zero when this is the call to fail.
  const PF_Err fail = Serve(
      t_call, "sprintf",
      [](State& s, CallContext&) -> PF_Err { return s.Called("sprintf") ? 1 : PF_Err_NONE; },
      PF_Err_NONE);
  // Leaves before va_start, so no va_end is owed on this path.
  if (fail != PF_Err_NONE || buffer == nullptr || format == nullptr) return -1;
  std::va_list args;
  // The list starts after `format`, the last named parameter. vsnprintf writes at most 255
  // characters and a terminator but returns the length of the whole text: a 300-character message
  // gives 300.
  va_start(args, format);
  // The only buffer the effect formats into is PF_OutData::return_msg (256 bytes).
  const int n = std::vsnprintf(buffer, 256, format, args);
  va_end(args);
  return n;
}

// Arguments are checked before the chosen failure is returned, so a misuse is recorded even on a
// call that was going to fail. Failed calls leave the records and the parameter untouched.
PF_Err UpdateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def) {
  return Serve(CallOf(effect_ref), "PF_UpdateParamUI", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("PF_UpdateParamUI", std::to_string(index));
    if (def == nullptr) {
      s.Misuse("PF_UpdateParamUI without a definition");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= s.ParamCount()) {
      s.Misuse("PF_UpdateParamUI of index " + std::to_string(index));
      return PF_Err_INVALID_INDEX;
    }
    if (fail) return s.failing_code;
    // A fault can be set for one parameter, so the index is part of the lookup.
    if (auto f = s.FindFault(Callback::UpdateParamUI, index)) return f->code;
    // Keeps just the latest definition per index, while the count below grows with each update:
    // two updates of index 3 leave the second definition and a count of 2.
    s.records.ui_updates[index] = *def;
    ++s.records.ui_update_counts[index];
    // Only ui_flags reaches the host's own parameter; the other fields of `def` are seen in the
    // record alone. The cast and the access rely on the index check above.
    s.params[static_cast<std::size_t>(index)].def.ui_flags = def->ui_flags;
    return PF_Err_NONE;
  });
}

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  return Serve(t_call, "PF_GetPixelFormat", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("PF_GetPixelFormat");
    if (world == nullptr || format == nullptr) {
      s.Misuse("PF_GetPixelFormat without a world or a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (fail) return s.failing_code;
    if (auto f = s.FindFault(Callback::GetPixelFormat, kAnyIndex)) return f->code;
    // A format set in the state overrides the world's own, and is returned before the world's code
    // is looked at.
    if (s.reported_format) {
      *format = *s.reported_format;
      return PF_Err_NONE;
    }
    // The world's format code is kept in reserved_long3; a code that maps to no depth marks a
    // world from elsewhere.
    if (!DepthOfFormat(world->reserved_long3)) {
      s.Misuse("PF_GetPixelFormat of a world the host did not make");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *format = world->reserved_long3;
    return PF_Err_NONE;
  });
}

// ---- AEGP suites --------------------------------------------------------------------------------

A_Err GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect) {
  CallContext* call = CallOf(effect_ref);
  // With no call behind effect_ref there is no state to record in, so the running command's state
  // is used. The result of this Serve is dropped; the one below decides what the effect gets.
  if (call == nullptr && t_call != nullptr) {
    // Recorded against the command being run, which passed a reference that is not its own.
    Serve(t_call, "AEGP_GetNewEffectForEffect", [](State& s, CallContext&) -> A_Err {
      s.Misuse("AEGP_GetNewEffectForEffect with an unknown effect_ref");
      return PF_Err_BAD_CALLBACK_PARAM;
    });
  }
  return Serve(call, "AEGP_GetNewEffectForEffect", [&](State& s, CallContext&) -> A_Err {
    const bool fail = s.Called("AEGP_GetNewEffectForEffect");
    if (effect == nullptr) {
      s.Misuse("AEGP_GetNewEffectForEffect without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *effect = nullptr;
    if (fail) return s.failing_code;
    // A no_reference fault reports success yet leaves the handle null, which tests whether the
    // effect checks the handle as well as the error code.
    if (auto f = s.FindFault(Callback::GetNewEffectForEffect, kAnyIndex)) {
      return f->no_reference ? A_Err{0} : f->code;
    }
    // The handle is the address of the AegpRef. Each one is allocated separately, so handles
    // already given out stay valid as `refs` grows.
    s.refs.push_back(std::make_unique<AegpRef>());
    *effect = reinterpret_cast<AEGP_EffectRefH>(s.refs.back().get());
    return A_Err{0};
  });
}

A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                                AEGP_StreamRefH* stream) {
  return Serve(t_call, "AEGP_GetNewEffectStreamByIndex", [&](State& s, CallContext&) -> A_Err {
    const bool fail = s.Called("AEGP_GetNewEffectStreamByIndex", std::to_string(index));
    if (stream == nullptr) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *stream = nullptr;
    // Asks for an effect reference (false); a stream reference is looked up with true.
    AegpRef* ref = s.FindRef(effect, false);
    if (ref == nullptr || ref->disposed) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex on an unknown or disposed effect");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= s.ParamCount()) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex of index " + std::to_string(index));
      return PF_Err_INVALID_INDEX;
    }
    if (fail) return s.failing_code;
    if (auto f = s.FindFault(Callback::GetNewEffectStream, index)) {
      return f->no_reference ? A_Err{0} : f->code;
    }
    // The stream remembers its parameter index, by which SetDynamicStreamFlag later finds faults
    // and records the hidden state.
    auto r = std::make_unique<AegpRef>();
    r->stream = true;
    r->index = index;
    s.refs.push_back(std::move(r));
    *stream = reinterpret_cast<AEGP_StreamRefH>(s.refs.back().get());
    return A_Err{0};
  });
}

// Shared by both dispose callbacks; `what` is both the name the call is counted under and the
// start of the misuse message.
A_Err DisposeRef(const void* handle, bool stream, const char* what) {
  return Serve(t_call, what, [&](State& s, CallContext&) -> A_Err {
    const bool fail = s.Called(what);
    AegpRef* ref = s.FindRef(handle, stream);
    if (ref == nullptr || ref->disposed) {
      s.Misuse(std::string(what) + " of an unknown or already disposed reference");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The entry is marked, not erased, so a second dispose or a later use is still recognised.
    // Freeing it could let a new reference take the same address and make the stale handle look
    // valid. The mark is set before a chosen failure is returned, so disposing again after that
    // error is a misuse.
    ref->disposed = true;
    return fail ? s.failing_code : A_Err{0};
  });
}

A_Err DisposeStream(AEGP_StreamRefH stream) {
  return DisposeRef(stream, true, "AEGP_DisposeStream");
}
A_Err DisposeEffect(AEGP_EffectRefH effect) {
  return DisposeRef(effect, false, "AEGP_DisposeEffect");
}

A_Err SetDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean,
                           A_Boolean set) {
  return Serve(t_call, "AEGP_SetDynamicStreamFlag", [&](State& s, CallContext&) -> A_Err {
    const bool fail = s.Called("AEGP_SetDynamicStreamFlag");
    AegpRef* ref = s.FindRef(stream, true);
    if (ref == nullptr || ref->disposed) {
      s.Misuse("AEGP_SetDynamicStreamFlag on an unknown or disposed stream");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (fail) return s.failing_code;
    if (auto f = s.FindFault(Callback::SetDynamicStreamFlag, ref->index)) return f->code;
    // Only the hidden flag is recorded, per parameter index and with the last value winning; other
    // flags succeed without a trace.
    if (flag == AEGP_DynStreamFlag_HIDDEN) s.records.hidden_flags[ref->index] = set != 0;
    return A_Err{0};
  });
}

// ---- Suite records ------------------------------------------------------------------------------

template <typename Suite>
Suite WithUnusedSlots() {
  // Every slot starts as UnusedSlot, whatever its declared type (a suite is a record of function
  // pointers); the used ones are overwritten by the caller.
  using Slot = void (*)() noexcept;
  Suite suite;
  constexpr std::size_t n = sizeof(Suite) / sizeof(Slot);
  // Holds only if the record is a whole number of pointers, so the copy below fills it exactly:
  // with 8-byte pointers, a 24-byte suite gives n = 3.
  static_assert(sizeof(Suite) == n * sizeof(Slot));
  Slot slots[n];
  for (auto& slot : slots) slot = &UnusedSlot;
  // Copied as bytes because the slots have differing function pointer types. It covers the whole
  // record, which is why `suite` can start uninitialised.
  std::memcpy(static_cast<void*>(&suite), slots, sizeof suite);
  return suite;
}

// One record per suite version served. Adding a suite takes a member here, its slots set in the
// constructor, and an entry at the same position in both arrays of Find.
struct Suites {
  PF_ANSICallbacksSuite1 ansi = WithUnusedSlots<PF_ANSICallbacksSuite1>();
  PF_ParamUtilsSuite3 param_utils{};
  PF_Iterate8Suite2 iterate8{};
  PF_iterate16Suite2 iterate16{};
  PF_iterateFloatSuite1 iterate_float{};
  PF_WorldSuite2 world = WithUnusedSlots<PF_WorldSuite2>();
  AEGP_PFInterfaceSuite1 pf_interface = WithUnusedSlots<AEGP_PFInterfaceSuite1>();
  AEGP_StreamSuite6 stream = WithUnusedSlots<AEGP_StreamSuite6>();
  AEGP_DynamicStreamSuite4 dynamic_stream = WithUnusedSlots<AEGP_DynamicStreamSuite4>();
  AEGP_EffectSuite5 effect = WithUnusedSlots<AEGP_EffectSuite5>();
  AEGP_EffectSuite4 effect4 =
      WithUnusedSlots<AEGP_EffectSuite4>();  // all that hosts before 24.1 have

  Suites() {
    ansi.sprintf = &AnsiSprintf;
    param_utils.PF_UpdateParamUI = &UpdateParamUI;
    iterate8.iterate = &Iterate8;
    iterate16.iterate = &Iterate16;
    iterate_float.iterate = &IterateFloat;
    world.PF_GetPixelFormat = &GetPixelFormat;
    pf_interface.AEGP_GetNewEffectForEffect = &GetNewEffectForEffect;
    stream.AEGP_GetNewEffectStreamByIndex = &GetNewEffectStreamByIndex;
    stream.AEGP_DisposeStream = &DisposeStream;
    dynamic_stream.AEGP_SetDynamicStreamFlag = &SetDynamicStreamFlag;
    effect.AEGP_DisposeEffect = &DisposeEffect;
    effect4.AEGP_DisposeEffect = &DisposeEffect;
  }

  // Matches name and version exactly, with no fallback to a neighbouring version; returns null
  // when nothing matches.
  const void* Find(const std::string& name, int version) const {
    const std::pair<const char*, int> keys[] = {
        {kPFANSISuite, kPFANSISuiteVersion1},
        {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3},
        {kPFIterate8Suite, kPFIterate8SuiteVersion2},
        {kPFIterate16Suite, kPFIterate16SuiteVersion2},
        {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1},
        {kPFWorldSuite, kPFWorldSuiteVersion2},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion6},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion4},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion5},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion4},
    };
    const void* records[] = {&ansi,           &param_utils, &iterate8,     &iterate16,
                             &iterate_float,  &world,       &pf_interface, &stream,
                             &dynamic_stream, &effect,      &effect4};
    // Compares the lengths only. The order of the two arrays must be kept in step by hand, or a
    // name would yield another suite's record.
    static_assert(std::size(keys) == std::size(records));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      if (name == keys[i].first && version == keys[i].second) return records[i];
    }
    return nullptr;
  }
};

// Built once on first use and kept until the program ends, so the record addresses handed to
// effects stay valid across commands and hosts.
const Suites& TheSuites() {
  static const Suites suites;
  return suites;
}

// ---- PICA basic suite ---------------------------------------------------------------------------

SPErr AcquireSuite(const char* name, int version, const void** suite) {
  // Cleared before any check, so a refused caller is left with null and not an old pointer.
  if (suite != nullptr) *suite = nullptr;
  if (name == nullptr || suite == nullptr) return kSuiteNotFound;
  return Serve(
      t_call, "AcquireSuite",
      [&](State& s, CallContext&) -> SPErr {
        const std::string key = SuiteKey(name, version);
        const bool fail = s.Called("AcquireSuite", key);
        const void* found = TheSuites().Find(name, version);
        // A chosen failure gives the same code as an absent or removed suite, not failing_code, so
        // the effect cannot tell them apart.
        if (fail || found == nullptr || s.SuiteRemoved(name, version)) return kSuiteNotFound;
        // suites_held goes down again on release, while suite_acquisitions only grows: two
        // acquires and one release leave 1 and 2.
        ++s.suites_held[key];
        ++s.records.suite_acquisitions[key];
        *suite = found;
        return kSPNoError;
      },
      kSuiteNotFound);
}

SPErr ReleaseSuite(const char* name, int version) {
  if (name == nullptr) return kSuiteNotFound;
  return Serve(
      t_call, "ReleaseSuite",
      [&](State& s, CallContext&) -> SPErr {
        const std::string key = SuiteKey(name, version);
        const bool fail = s.Called("ReleaseSuite", key);
        auto it = s.suites_held.find(key);
        // An entry stays in the map after its count reaches 0, so both tests are needed: one for a
        // suite never acquired, one for a release too many.
        if (it == s.suites_held.end() || it->second <= 0) {
          s.Misuse("suite " + key + " released but not held");
          return kSuiteNotFound;
        }
        // The hold is given up even when the call is chosen to fail, so the effect must not
        // release again after that error.
        --it->second;
        return fail ? SPErr{s.failing_code} : SPErr{kSPNoError};
      },
      kSuiteNotFound);
}

// The effect only acquires and releases suites; the block functions and the rest are not served.
SPBasicSuite MakeBasicSuite() {
  SPBasicSuite basic{};
  basic.AcquireSuite = &AcquireSuite;
  basic.ReleaseSuite = &ReleaseSuite;
  Unserve(basic.IsEqual);
  Unserve(basic.AllocateBlock);
  Unserve(basic.FreeBlock);
  Unserve(basic.ReallocateBlock);
  Unserve(basic.Undefined);
  return basic;
}

}  // namespace

// Every caller gets the same mutable record, so a change made through the pointer would be seen by
// all of them.
SPBasicSuite* BasicSuite() {
  static SPBasicSuite basic = MakeBasicSuite();
  return &basic;
}

}  // namespace tavix::ae::host_sim::internal
