// Stand-in for the host SDK's effect interface: per-call records, parameter definitions,
// pixels and worlds, smart-render records, commands, errors and flags. As in the SDK, the pixel
// formats are in AE_EffectPixelFormat.h, the suites in AE_EffectCBSuites.h, AE_EffectSuites.h
// and AE_GeneralPlug.h, the registration callback in AE_PluginData.h and the basic suite in
// SPBasic.h; this header includes none of them.
#pragma once

#include "A.h"

typedef struct SPBasicSuite SPBasicSuite;

typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_Fixed;  // 16.16
typedef A_long PF_ParamFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ParamValue;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;
typedef A_long PF_Quality;
typedef A_long PF_Field;
typedef A_long PF_WorldFlags;
typedef A_long AEGP_PluginID;
typedef char PF_Boolean;
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
typedef void** PF_Handle;

typedef struct _PF_ProgressInfo* PF_ProgPtr;

// ---- Commands -------------------------------------------------------------------------------
enum {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP,                 // 1
  PF_Cmd_UNUSED_0,                     // 2
  PF_Cmd_GLOBAL_SETDOWN,               // 3
  PF_Cmd_PARAMS_SETUP,                 // 4
  PF_Cmd_SEQUENCE_SETUP,               // 5
  PF_Cmd_SEQUENCE_RESETUP,             // 6
  PF_Cmd_SEQUENCE_FLATTEN,             // 7
  PF_Cmd_SEQUENCE_SETDOWN,             // 8
  PF_Cmd_DO_DIALOG,                    // 9
  PF_Cmd_FRAME_SETUP,                  // 10
  PF_Cmd_RENDER,                       // 11
  PF_Cmd_FRAME_SETDOWN,                // 12
  PF_Cmd_USER_CHANGED_PARAM,           // 13
  PF_Cmd_UPDATE_PARAMS_UI,             // 14
  PF_Cmd_EVENT,                        // 15
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES,    // 16
  PF_Cmd_COMPLETELY_GENERAL,           // 17
  PF_Cmd_QUERY_DYNAMIC_FLAGS,          // 18
  PF_Cmd_AUDIO_RENDER,                 // 19
  PF_Cmd_AUDIO_SETUP,                  // 20
  PF_Cmd_AUDIO_SETDOWN,                // 21
  PF_Cmd_ARBITRARY_CALLBACK,           // 22
  PF_Cmd_SMART_PRE_RENDER,             // 23
  PF_Cmd_SMART_RENDER,                 // 24
  PF_Cmd_RESERVED1,                    // 25
  PF_Cmd_RESERVED2,                    // 26
  PF_Cmd_RESERVED3,                    // 27
  PF_Cmd_GET_FLATTENED_SEQUENCE_DATA,  // 28
  PF_Cmd_TRANSLATE_PARAMS_TO_PREFS,    // 29
  PF_Cmd_RESERVED4,                    // 30
  PF_Cmd_SMART_RENDER_GPU,             // 31
  PF_Cmd_GPU_DEVICE_SETUP,             // 32
  PF_Cmd_GPU_DEVICE_SETDOWN,           // 33
  PF_Cmd_NUM_CMDS                      // 34
};

// ---- Errors ---------------------------------------------------------------------------------
enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
};

// ---- Parameter types and flags --------------------------------------------------------------
enum {
  PF_Param_LAYER = 0,
  PF_Param_COLOR = 5,
  PF_Param_POPUP = 7,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_BUTTON = 15,
};
enum {
  PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
  PF_ParamFlag_SUPERVISE = 0x40,
};
enum { PF_PUI_DISABLED = 0x20 };
enum { PF_ValueDisplayFlag_PERCENT = 1 };
enum { PF_ChangeFlag_CHANGED_VALUE = 1 };

// ---- Output flags ---------------------------------------------------------------------------
enum { PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x04000000 };
enum {
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
  PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x08000000,
};

// ---- Geometry -------------------------------------------------------------------------------
typedef struct PF_LRect {
  A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;
typedef struct PF_Point {
  A_long h, v;
} PF_Point;
typedef struct PF_RationalScale {
  A_long num;
  A_u_long den;
} PF_RationalScale;
typedef struct PF_SpecVersion {
  A_short major;
  A_short minor;
} PF_SpecVersion;

// ---- Pixels and worlds (channel order alpha, red, green, blue) -------------------------------
typedef struct PF_Pixel {
  A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;
typedef struct PF_Pixel16 {
  A_u_short alpha, red, green, blue;  // full scale 32768
} PF_Pixel16;
typedef struct PF_PixelFloat {
  PF_FpShort alpha, red, green, blue;
} PF_PixelFloat;
typedef PF_PixelFloat PF_Pixel32;
typedef PF_Pixel8* PF_PixelPtr;

typedef struct PF_LayerDef {
  void* reserved0;
  void* reserved1;
  PF_WorldFlags world_flags;
  PF_PixelPtr data;
  A_long rowbytes;  // signed
  A_long width;
  A_long height;
  PF_Rect extent_hint;
  void* platform_ref;
  A_long reserved_long1;
  void* reserved_long4;
  PF_RationalScale pix_aspect_ratio;
  void* reserved_long2;
  A_long origin_x;
  A_long origin_y;
  A_long reserved_long3;
  A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

typedef struct PF_SoundWorld {  // carried in the records only; never used here
  PF_FpLong rateF;
  A_short num_channels;
  A_short format;
  A_short sample_size;
  A_long num_samples;
  void* dataP;
} PF_SoundWorld;

// ---- Parameter definitions ------------------------------------------------------------------
typedef struct PF_PopupDef {
  PF_ParamValue value;  // 1-based
  A_short num_choices;
  A_short dephault;
  union {
    A_long id;
    const A_char* namesptr;  // choices joined by '|'
  } u;
} PF_PopupDef;

typedef struct PF_ColorDef {
  PF_Pixel value;
  PF_Pixel dephault;
} PF_ColorDef;

typedef struct PF_ButtonDef {
  PF_ParamValue value;
  union {
    A_long id;
    const A_char* namesptr;
  } u;
} PF_ButtonDef;

typedef struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[32];
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  A_short precision;
  A_short display_flags;
  A_u_long fs_flags;
  PF_FpShort curve_tolerance;
  PF_Boolean useExponent;
  PF_FpShort exponent;
} PF_FloatSliderDef;

typedef union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_PopupDef pd;
  PF_ColorDef cd;
  PF_ButtonDef button_d;
  PF_FloatSliderDef fs_d;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    A_long id;
    PF_ChangeFlags change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
#if defined(AE_SDK_STANDIN_NAMES_13_28)
  A_char name[32];
#else
  A_char name_do_not_use_directly[32];  // reached through PF_DEF_NAME
#endif
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef* PF_ParamDefPtr;
// API 13.29 reaches a definition's name as def.PF_DEF_NAME; API 13.28 and older call the member
// `name` and have no such macro. Defining AE_SDK_STANDIN_NAMES_13_28 gives the older naming, so
// the build can check that the sources compile against both.
#if !defined(AE_SDK_STANDIN_NAMES_13_28)
#define PF_DEF_NAME name_do_not_use_directly
#endif
typedef PF_ParamDef** PF_ParamList;

// ---- Per-call records -----------------------------------------------------------------------
typedef struct PF_InteractCallbacks {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  AE_StandInUnusedSlot abort;
  AE_StandInUnusedSlot progress;
  AE_StandInUnusedSlot register_ui;
  AE_StandInUnusedSlot checkout_layer_audio;
  AE_StandInUnusedSlot checkin_layer_audio;
  AE_StandInUnusedSlot get_audio_data;
  void* reserved_str[3];
  void* reserved[10];
} PF_InteractCallbacks;

typedef struct PF_InData {
  PF_InteractCallbacks inter;
  void* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width;
  A_long height;
  PF_Rect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL;
  A_long dur_sampL;
  A_long total_sampL;
  PF_SoundWorld src_snd;
  SPBasicSuite* pica_basicP;
  A_long pre_effect_source_origin_x;
  A_long pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
  A_u_long my_version;
  A_char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width;
  A_long height;
  PF_Point origin;
  PF_OutFlags out_flags;
  A_char return_msg[256];
  A_long start_sampL;
  A_long dur_sampL;
  PF_SoundWorld dest_snd;
  PF_OutFlags2 out_flags2;
} PF_OutData;

typedef struct PF_UserChangedParamExtra {
  PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

// ---- Smart render ---------------------------------------------------------------------------
typedef struct PF_RenderRequest {
  PF_LRect rect;
  PF_Field field;
  A_long channel_mask;
  PF_Boolean preserve_rgb_of_zero_alpha;
  A_long reserved[4];
} PF_RenderRequest;

typedef struct PF_PreRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
  const void* gpu_data;
  A_long what_gpu;
  A_u_long device_index;
} PF_PreRenderInput;

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct PF_PreRenderOutput {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  A_short flags;
  void* pre_render_data;
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_CheckoutResult {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  PF_Boolean solid;
  A_long ref_width;
  A_long ref_height;
  A_long reserved[6];
} PF_CheckoutResult;

typedef struct PF_PreRenderCallbacks {
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                           const PF_RenderRequest* req, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_CheckoutResult* checkout_result);
  AE_StandInUnusedSlot GuidMixInPtr;
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
  PF_PreRenderInput* input;
  PF_PreRenderOutput* output;
  PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
  void* pre_render_data;
  const void* gpu_data;
  A_long what_gpu;
  A_u_long device_index;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                  PF_EffectWorld** pixels);
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
  PF_SmartRenderInput* input;
  PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

// Version packing of PF_OutData::my_version.
#define PF_VERSION(vers, subvers, bugvers, stage, build)                           \
  (((((A_u_long)(vers)) >> 3 & 0xF) << 26) | ((((A_u_long)(vers)) & 0x7) << 19) |  \
   ((((A_u_long)(subvers)) & 0xF) << 15) | ((((A_u_long)(bugvers)) & 0xF) << 11) | \
   ((((A_u_long)(stage)) & 0x3) << 9) | (((A_u_long)(build)) & 0x1FF))
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA, PF_Stage_BETA, PF_Stage_RELEASE };
