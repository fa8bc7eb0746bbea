// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the PICA basic suite, through which every other suite is acquired. Lives in SP/
// as in the SDK, whose include folders are Headers, Headers/SP and Headers/adobesdk.
#pragma once

#include "A.h"

typedef int SPErr;
typedef int SPBoolean;

// Success. Not an enumerator in the SDK: code compares SPErr results with it as a plain int.
#define kSPNoError 0

// Only AcquireSuite and ReleaseSuite are declared with their signatures: nothing here calls or
// serves the other five, so they stay placeholders that no code can call by mistake.
typedef struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, int version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int version);
  AE_StandInUnusedSlot IsEqual;
  AE_StandInUnusedSlot AllocateBlock;
  AE_StandInUnusedSlot FreeBlock;
  AE_StandInUnusedSlot ReallocateBlock;
  AE_StandInUnusedSlot Undefined;
} SPBasicSuite;
