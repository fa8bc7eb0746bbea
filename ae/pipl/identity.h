// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's identity and capabilities as After Effects sees them: the one place its match name,
// kind, API version and flag words live, beside the display name, maker and version, which are
// the engine's (controls.h: every adapter shows them, and cmake/version.cmake reads the version
// there). Registration (PluginDataEntryFunction2), GlobalSetup, About and the PiPL resource all
// read these constants, so the resource can never disagree with what the code reports at run
// time (the host refuses to load an effect whose PiPL flags differ from GlobalSetup's).
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "engine/controls.h"

namespace tavix::ae::identity {

// The effect's name and version are the engine's, which every adapter shows.
inline constexpr auto& kDisplayName = controls::kEffectName;
inline constexpr char kMatchName[] = "QV_Tavix";
// The maker's category: its web domain.
inline constexpr auto& kCategory = controls::kEffectMaker;
inline constexpr char kEntryPointName[] = "EffectMain";
inline constexpr char kSupportUrl[] = "";

// Plug-in kind "eFKT" (an effect) as the number whose big-endian bytes spell it.
inline constexpr A_long kKind = 0x65464B54;
static_assert(kKind == ('e' << 24 | 'F' << 16 | 'K' << 8 | 'T'));

// Effect API version the effect is written against.
inline constexpr A_long kApiMajor = 13;
inline constexpr A_long kApiMinor = 29;

// Reserved info word: 8 when registering, 0 in the resource (aeFL).
inline constexpr A_long kReservedInfoAtRegistration = 8;
inline constexpr A_long kReservedInfoInResource = 0;

// PiPL layout version (ePVR) and effect info flags (eINF).
inline constexpr A_short kPiplVersionMajor = 2;
inline constexpr A_short kPiplVersionMinor = 0;
inline constexpr A_u_short kInfoFlags = 0;

// Effect version 1.0.0, release stage, build 1, in the host's packing.
inline constexpr A_long kVersionMajor = controls::kVersionMajor;
inline constexpr A_long kVersionMinor = controls::kVersionMinor;
inline constexpr A_long kVersionFix = controls::kVersionFix;
inline constexpr A_long kVersionBuild = 1;
inline constexpr A_u_long kMyVersion =
    PF_VERSION(kVersionMajor, kVersionMinor, kVersionFix, PF_Stage_RELEASE, kVersionBuild);
static_assert(kMyVersion == 0x00080601);

// Deep colour: without it the host renders a 16-bit composition through the effect at 8 bits.
inline constexpr A_long kOutFlags = PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
static_assert(kOutFlags == 0x06000000);

inline constexpr A_long kOutFlags2 =
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_SMART_RENDER |
    PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
static_assert(kOutFlags2 == 0x08001408);

}  // namespace tavix::ae::identity
