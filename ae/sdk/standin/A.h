// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the host SDK's basic types. Only what this project uses is declared, except that
// an enumeration holding a name it uses is declared whole, with every member and value the SDK's
// has; sizes and field offsets match the host on 64-bit Windows (and 64-bit Linux) and are pinned
// by static_asserts in ae/sdk_layout_checks.cpp.
//
// The stand-in mirrors the SDK's names and which header declares what, so that code compiling
// against it compiles against the SDK's own headers too. It follows API 13.29. Names that exist
// only here start with AE_StandIn; no project source may use them.
#pragma once

#include <cstdint>

typedef std::int32_t A_long;
typedef std::uint32_t A_u_long;
typedef std::int16_t A_short;
typedef std::uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;

// A record slot (suite function or callback) that this project neither calls nor serves. Its
// real signature is not needed here; the placeholder keeps the record's layout, and a call made
// as the SDK declares the slot does not compile against it.
typedef struct AE_StandInUnusedSlot_* (*AE_StandInUnusedSlot)(struct AE_StandInUnusedSlot_*);
