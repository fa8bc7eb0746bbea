// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the host SDK's pixel formats: the codes PF_GetPixelFormat reports for a world.
#pragma once

#include "AE_Effect.h"

typedef A_long PF_PixelFormat;

// Each code is four characters whose bytes, in memory order, spell it: the first character is the
// lowest byte. PF_PixelFormat_FORCE_LONG_INT is 0xFFFFFFFF, so the members promote to unsigned
// int, not int, while the PF_PixelFormat they are stored in is signed.
enum {
  PF_PixelFormat_ARGB32 = 0x62677261,       // "argb"
  PF_PixelFormat_ARGB64 = 0x36316561,       // "ae16"
  PF_PixelFormat_ARGB128 = 0x32336561,      // "ae32"
  PF_PixelFormat_GPU_BGRA128 = 0x41444340,  // "@CDA"
  PF_PixelFormat_RESERVED = 0x61444340,     // "@CDa"
  PF_PixelFormat_BGRA32 = 0x61726762,       // "bgra"
  PF_PixelFormat_VUYA32 = 0x61797576,       // "vuya"
  PF_PixelFormat_NTSCDV25 = 0x326E7664,     // "dvn2"
  PF_PixelFormat_PALDV25 = 0x32707664,      // "dvp2"
  PF_PixelFormat_INVALID = 0x66646162,      // "badf"
  PF_PixelFormat_FORCE_LONG_INT = 0xFFFFFFFF
};
