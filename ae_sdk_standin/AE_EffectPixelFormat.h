// Stand-in for the host SDK's pixel formats: the codes PF_GetPixelFormat reports for a world.
#pragma once

#include "AE_Effect.h"

typedef A_long PF_PixelFormat;

// Four bytes in memory read "argb", "ae16", "ae32".
enum {
  PF_PixelFormat_ARGB32 = 0x62677261,
  PF_PixelFormat_ARGB64 = 0x36316561,
  PF_PixelFormat_ARGB128 = 0x32336561,
};
