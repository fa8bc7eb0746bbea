// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The render drivers: the older single-call render and the two-phase smart render. Each call
// builds its own tone table, runs the host's iterate suite of the output's depth over the output
// with the engine's pixel function, and frees the table before returning.
#pragma once

#include "AE_Effect.h"
#include "engine/tone.h"

namespace tavix::ae {

// What SmartPreRender hands the host as pre-render data and SmartRender reads back: the input
// rectangle the host granted at pre-render. Freed by DeletePreRenderRecord.
struct PreRenderRecord {
  A_long left, top, right, bottom;
};
void DeletePreRenderRecord(void* record);

// Iterates over `dst` with the pixel function of dst's pixel format (8-bit when the format is
// unknown or the world suite is missing) and `table` as the refcon: its fast sibling for this
// table, chosen once, which writes the same bits. Returns the iterate result; throws
// PF_Err_BAD_CALLBACK_PARAM when the iterate suite is missing.
PF_Err IterateWithToneTable(PF_InData* in_data, const ToneTable& table, PF_EffectWorld* src,
                            PF_EffectWorld* dst);

// PF_Cmd_RENDER: parameters arrive checked out; the iterator hands each input pixel over.
PF_Err LegacyRender(PF_InData* in_data, PF_ParamDef* params[], PF_LayerDef* output);

// PF_Cmd_SMART_PRE_RENDER: clips the request to the downsampled layer and checks the input out
// for that rectangle. Returns 0, or PF_Err_INTERNAL_STRUCT_DAMAGED with nothing checked out or
// handed over when the pre-render record cannot be allocated.
PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra);

// PF_Cmd_SMART_RENDER: reads the input through the table's source window. An output checkout
// that fails returns its error, and one that succeeds without a world returns
// PF_Err_INTERNAL_STRUCT_DAMAGED; either way after checking the input back in.
PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra);

// The layer size at the current downsampling: truncate(extent * num / max(1, den) + 0.5) in
// double precision, limited to 1 .. INT32_MAX.
A_long DownsampledExtent(A_long extent, PF_RationalScale downsample);

}  // namespace tavix::ae
