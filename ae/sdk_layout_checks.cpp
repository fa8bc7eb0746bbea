// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Pins the host's record layouts on 64-bit targets: every size and every field offset that this
// plug-in or the host simulation relies on. A mismatch here means the library would not be
// binary-compatible with the host.
#include <cstddef>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"
#include "ae/sdk/sdk_bridge.h"

#define PIN_SIZE(T, n) static_assert(sizeof(T) == (n), #T " size")
#define PIN_AT(T, f, n) static_assert(offsetof(T, f) == (n), #T "::" #f " offset")

static_assert(sizeof(void*) == 8, "64-bit targets only");

PIN_SIZE(PF_LRect, 16);
PIN_SIZE(PF_Point, 8);
PIN_SIZE(PF_RationalScale, 8);
PIN_SIZE(PF_Pixel, 4);
PIN_SIZE(PF_Pixel16, 8);
PIN_SIZE(PF_PixelFloat, 16);

PIN_SIZE(PF_InteractCallbacks, 176);
PIN_AT(PF_InteractCallbacks, checkout_param, 0);
PIN_AT(PF_InteractCallbacks, checkin_param, 8);
PIN_AT(PF_InteractCallbacks, add_param, 16);
PIN_AT(PF_InteractCallbacks, get_audio_data, 64);

PIN_SIZE(PF_InData, 408);
PIN_AT(PF_InData, inter, 0);
PIN_AT(PF_InData, utils, 176);
PIN_AT(PF_InData, effect_ref, 184);
PIN_AT(PF_InData, quality, 192);
PIN_AT(PF_InData, version, 196);
PIN_AT(PF_InData, num_params, 208);
PIN_AT(PF_InData, current_time, 224);
PIN_AT(PF_InData, time_step, 228);
PIN_AT(PF_InData, total_time, 232);
PIN_AT(PF_InData, local_time_step, 236);
PIN_AT(PF_InData, time_scale, 240);
PIN_AT(PF_InData, width, 252);
PIN_AT(PF_InData, height, 256);
PIN_AT(PF_InData, extent_hint, 260);
PIN_AT(PF_InData, output_origin_x, 276);
PIN_AT(PF_InData, downsample_x, 284);
PIN_AT(PF_InData, downsample_y, 292);
PIN_AT(PF_InData, pixel_aspect_ratio, 300);
PIN_AT(PF_InData, in_flags, 308);
PIN_AT(PF_InData, global_data, 312);
PIN_AT(PF_InData, sequence_data, 320);
PIN_AT(PF_InData, frame_data, 328);
PIN_AT(PF_InData, start_sampL, 336);
PIN_AT(PF_InData, src_snd, 352);
PIN_AT(PF_InData, pica_basicP, 384);
PIN_AT(PF_InData, pre_effect_source_origin_x, 392);
PIN_AT(PF_InData, shutter_phase, 400);

PIN_SIZE(PF_OutData, 408);
PIN_AT(PF_OutData, my_version, 0);
PIN_AT(PF_OutData, name, 4);
PIN_AT(PF_OutData, global_data, 40);
PIN_AT(PF_OutData, num_params, 48);
PIN_AT(PF_OutData, sequence_data, 56);
PIN_AT(PF_OutData, flat_sdata_size, 64);
PIN_AT(PF_OutData, frame_data, 72);
PIN_AT(PF_OutData, width, 80);
PIN_AT(PF_OutData, origin, 88);
PIN_AT(PF_OutData, out_flags, 96);
PIN_AT(PF_OutData, return_msg, 100);
PIN_AT(PF_OutData, start_sampL, 356);
PIN_AT(PF_OutData, dest_snd, 368);
PIN_AT(PF_OutData, out_flags2, 400);

PIN_SIZE(PF_ParamDef, 176);
PIN_AT(PF_ParamDef, uu, 0);
PIN_AT(PF_ParamDef, ui_flags, 4);
PIN_AT(PF_ParamDef, ui_width, 8);
PIN_AT(PF_ParamDef, ui_height, 10);
PIN_AT(PF_ParamDef, param_type, 12);
PIN_AT(PF_ParamDef, PF_DEF_NAME, 16);
PIN_AT(PF_ParamDef, flags, 48);
PIN_AT(PF_ParamDef, u, 56);
PIN_SIZE(PF_ParamDefUnion, 120);

PIN_SIZE(PF_PopupDef, 16);
PIN_AT(PF_PopupDef, num_choices, 4);
PIN_AT(PF_PopupDef, dephault, 6);
PIN_AT(PF_PopupDef, u.namesptr, 8);
PIN_SIZE(PF_ColorDef, 8);
PIN_AT(PF_ColorDef, dephault, 4);
PIN_SIZE(PF_ButtonDef, 16);
PIN_AT(PF_ButtonDef, u.namesptr, 8);
PIN_SIZE(PF_FloatSliderDef, 88);
PIN_AT(PF_FloatSliderDef, phase, 8);
PIN_AT(PF_FloatSliderDef, value_desc, 16);
PIN_AT(PF_FloatSliderDef, valid_min, 48);
PIN_AT(PF_FloatSliderDef, valid_max, 52);
PIN_AT(PF_FloatSliderDef, slider_min, 56);
PIN_AT(PF_FloatSliderDef, slider_max, 60);
PIN_AT(PF_FloatSliderDef, dephault, 64);
PIN_AT(PF_FloatSliderDef, precision, 68);
PIN_AT(PF_FloatSliderDef, display_flags, 70);
PIN_AT(PF_FloatSliderDef, fs_flags, 72);
PIN_AT(PF_FloatSliderDef, curve_tolerance, 76);
PIN_AT(PF_FloatSliderDef, useExponent, 80);
PIN_AT(PF_FloatSliderDef, exponent, 84);

PIN_SIZE(PF_LayerDef, 120);
PIN_AT(PF_LayerDef, world_flags, 16);
PIN_AT(PF_LayerDef, data, 24);
PIN_AT(PF_LayerDef, rowbytes, 32);
PIN_AT(PF_LayerDef, width, 36);
PIN_AT(PF_LayerDef, height, 40);
PIN_AT(PF_LayerDef, extent_hint, 44);
PIN_AT(PF_LayerDef, platform_ref, 64);
PIN_AT(PF_LayerDef, reserved_long1, 72);
PIN_AT(PF_LayerDef, reserved_long4, 80);
PIN_AT(PF_LayerDef, pix_aspect_ratio, 88);
PIN_AT(PF_LayerDef, reserved_long2, 96);
PIN_AT(PF_LayerDef, origin_x, 104);
PIN_AT(PF_LayerDef, origin_y, 108);
PIN_AT(PF_LayerDef, reserved_long3, 112);
PIN_AT(PF_LayerDef, dephault, 116);

PIN_SIZE(PF_RenderRequest, 44);
PIN_AT(PF_RenderRequest, field, 16);
PIN_AT(PF_RenderRequest, channel_mask, 20);
PIN_AT(PF_RenderRequest, preserve_rgb_of_zero_alpha, 24);
PIN_AT(PF_RenderRequest, reserved, 28);
PIN_SIZE(PF_PreRenderInput, 64);
PIN_AT(PF_PreRenderInput, bitdepth, 44);
PIN_AT(PF_PreRenderInput, gpu_data, 48);
PIN_AT(PF_PreRenderInput, what_gpu, 56);
PIN_AT(PF_PreRenderInput, device_index, 60);
PIN_SIZE(PF_PreRenderOutput, 56);
PIN_AT(PF_PreRenderOutput, max_result_rect, 16);
PIN_AT(PF_PreRenderOutput, solid, 32);
PIN_AT(PF_PreRenderOutput, flags, 34);
PIN_AT(PF_PreRenderOutput, pre_render_data, 40);
PIN_AT(PF_PreRenderOutput, delete_pre_render_data_func, 48);
PIN_SIZE(PF_PreRenderCallbacks, 16);
PIN_AT(PF_PreRenderCallbacks, checkout_layer, 0);
PIN_SIZE(PF_PreRenderExtra, 24);
PIN_AT(PF_PreRenderExtra, output, 8);
PIN_AT(PF_PreRenderExtra, cb, 16);
PIN_SIZE(PF_CheckoutResult, 76);
PIN_AT(PF_CheckoutResult, max_result_rect, 16);
PIN_AT(PF_CheckoutResult, par, 32);
PIN_AT(PF_CheckoutResult, solid, 40);
PIN_AT(PF_CheckoutResult, ref_width, 44);
PIN_AT(PF_CheckoutResult, ref_height, 48);
PIN_AT(PF_CheckoutResult, reserved, 52);
PIN_SIZE(PF_SmartRenderInput, 72);
PIN_AT(PF_SmartRenderInput, bitdepth, 44);
PIN_AT(PF_SmartRenderInput, pre_render_data, 48);
PIN_AT(PF_SmartRenderInput, gpu_data, 56);
PIN_AT(PF_SmartRenderInput, what_gpu, 64);
PIN_AT(PF_SmartRenderInput, device_index, 68);
PIN_SIZE(PF_SmartRenderCallbacks, 24);
PIN_AT(PF_SmartRenderCallbacks, checkout_layer_pixels, 0);
PIN_AT(PF_SmartRenderCallbacks, checkin_layer_pixels, 8);
PIN_AT(PF_SmartRenderCallbacks, checkout_output, 16);
PIN_SIZE(PF_SmartRenderExtra, 16);
PIN_AT(PF_SmartRenderExtra, cb, 8);
PIN_SIZE(PF_UserChangedParamExtra, 4);

PIN_SIZE(SPBasicSuite, 56);
PIN_AT(SPBasicSuite, AcquireSuite, 0);
PIN_AT(SPBasicSuite, ReleaseSuite, 8);

// Suites: the slot each used operation sits in.
PIN_AT(PF_ANSICallbacksSuite1, sprintf, 15 * 8);
PIN_AT(PF_ParamUtilsSuite3, PF_UpdateParamUI, 0);
PIN_AT(PF_Iterate8Suite2, iterate, 0);
PIN_AT(PF_iterate16Suite2, iterate, 0);
PIN_AT(PF_iterateFloatSuite1, iterate, 0);
PIN_AT(PF_WorldSuite2, PF_GetPixelFormat, 2 * 8);
PIN_AT(AEGP_PFInterfaceSuite1, AEGP_GetNewEffectForEffect, 1 * 8);
PIN_AT(AEGP_StreamSuite6, AEGP_GetNewEffectStreamByIndex, 5 * 8);
PIN_AT(AEGP_StreamSuite6, AEGP_DisposeStream, 7 * 8);
PIN_AT(AEGP_DynamicStreamSuite4, AEGP_SetDynamicStreamFlag, 6 * 8);
PIN_AT(AEGP_EffectSuite5, AEGP_DisposeEffect, 8 * 8);
PIN_AT(AEGP_EffectSuite4, AEGP_DisposeEffect, 8 * 8);
