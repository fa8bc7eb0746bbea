// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the host SDK's registration interface: what PluginDataEntryFunction2 receives.
#pragma once

#include "A.h"

typedef struct PF_PluginData* PF_PluginDataPtr;

// Called once per effect the library registers; the strings are C strings.
typedef A_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                  const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                  const A_u_char* inEntryPointFuncNameZ, A_long inPluginType,
                                  A_long inPluginMajorVersion, A_long inPluginMinorVersion,
                                  A_long inReservedInfo, const A_u_char* inSupportURLZ);
