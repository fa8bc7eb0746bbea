// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What differs between the SDK releases this project builds against (API 13.28 and 13.29, and
// the stand-in, which follows 13.29), bridged in this one place.
#pragma once

#include "AE_Effect.h"

// A parameter definition's name, A_char[32]. API 13.29 calls the member name_do_not_use_directly
// and reaches it through PF_DEF_NAME (def.PF_DEF_NAME); API 13.28 and older call it `name`.
#ifndef PF_DEF_NAME
#define PF_DEF_NAME name
#endif
