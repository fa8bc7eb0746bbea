// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Stand-in for the host SDK's effect interface: per-call records, parameter definitions,
// pixels and worlds, smart-render records, commands, errors and flags. As in the SDK, the pixel
// formats are in AE_EffectPixelFormat.h, the suites in AE_EffectCBSuites.h, AE_EffectSuites.h
// and AE_GeneralPlug.h, the registration callback in AE_PluginData.h and the basic suite in
// SPBasic.h; this header includes none of them.
#pragma once

#include "A.h"

// Fixes the binary contract between the host and a plug-in: plain C records, callback tables and
// integer codes that both sides read by offset and value. A command number selects the work;
// PF_InData carries the time, scale and callbacks for the call, and PF_OutData takes flags and
// results back. Parameters travel as PF_ParamDef, whose type field tells which union member holds
// the value. A smart render takes two calls: the pre-render checks out layer rectangles and leaves
// a pointer in its output, and the render gets that pointer back with callbacks for the pixels.
// Reordering, resizing or dropping a field shifts those after it.
typedef struct SPBasicSuite SPBasicSuite;

typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
// The low 16 bits are the fraction, so 1.5 is stored as 1.5 * 65536 = 98304.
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

// The struct is only named here, so code can hold this pointer and pass it back to callbacks but
// cannot look inside it.
typedef struct _PF_ProgressInfo* PF_ProgPtr;

// ---- Commands -------------------------------------------------------------------------------
// Every enumeration below holds all the members the SDK's does, with the same values: an unnamed
// enumeration's underlying type, and so how its members convert and which warnings they draw,
// follows from all of its members (tests/ae/sdk checks them against the SDK's list).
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
  // Equals the last command plus one only while the members above run from 0 without a gap; a
  // member inserted among them renumbers those that follow.
  PF_Cmd_NUM_CMDS                      // 34
};

// ---- Errors ---------------------------------------------------------------------------------
enum {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  // The numbering jumps from 4 to 512 here, and the members below count on from it. The render
  // functions return this code when the tone table or the pre-render record is missing, or when
  // the host hands out no output world.
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX,              // 513
  PF_Err_UNRECOGNIZED_PARAM_TYPE,    // 514
  PF_Err_INVALID_CALLBACK,           // 515
  PF_Err_BAD_CALLBACK_PARAM,         // 516
  // Shares the number range of the errors and is nonzero, so code that compares a result with
  // PF_Err_NONE stops on a cancel as it does on a failure.
  PF_Interrupt_CANCEL,               // 517
  PF_Err_CANNOT_PARSE_KEYFRAME_TEXT  // 518
};

// ---- Parameter types ------------------------------------------------------------------------
enum {
  // The negative member forces a signed underlying type. PF_Param_LAYER then sets 0 explicitly,
  // and the types below count up from there.
  PF_Param_RESERVED = -1,
  PF_Param_LAYER = 0,
  PF_Param_SLIDER,          // 1
  PF_Param_FIX_SLIDER,      // 2
  PF_Param_ANGLE,           // 3
  PF_Param_CHECKBOX,        // 4
  PF_Param_COLOR,           // 5
  PF_Param_POINT,           // 6
  PF_Param_POPUP,           // 7
  PF_Param_CUSTOM,          // 8
  PF_Param_NO_DATA,         // 9
  PF_Param_FLOAT_SLIDER,    // 10
  PF_Param_ARBITRARY_DATA,  // 11
  PF_Param_PATH,            // 12
  PF_Param_GROUP_START,     // 13
  PF_Param_GROUP_END,       // 14
  PF_Param_BUTTON,          // 15
  PF_Param_RESERVED2,       // 16
  PF_Param_RESERVED3,       // 17
  PF_Param_POINT_3D         // 18
};

// ---- Parameter flags (PF_ParamDef::flags) ---------------------------------------------------
// PF_ParamFlags_ALL is 0xFFFFFFFF, so this enumeration's members promote to unsigned int, not
// int: `cond ? PF_ParamFlag_SUPERVISE : 0` mixes an enumeration with an int and draws a warning.
enum {
  PF_ParamFlag_NONE = 0,
  PF_ParamFlag_RESERVED1 = 1 << 0,
  PF_ParamFlag_CANNOT_TIME_VARY = 1 << 1,
  PF_ParamFlag_CANNOT_INTERP = 1 << 2,
  PF_ParamFlag_RESERVED2 = 1 << 3,
  PF_ParamFlag_RESERVED3 = 1 << 4,
  PF_ParamFlag_COLLAPSE_TWIRLY = 1 << 5,
  PF_ParamFlag_SUPERVISE = 1 << 6,
  PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
  PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 1 << 7,
  // The same bit 7 (128) as the name above, so the flag word alone cannot tell which of the two
  // was meant.
  PF_ParamFlag_LAYER_PARAM_IS_TRACKMATTE = PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS,
  PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 1 << 8,
  PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1 << 9,
  PF_ParamFlag_unused1 = 1 << 10,
  PF_ParamFlag_RESERVED4 = 1 << 11,
  // Stored in the signed PF_ParamFlags, this becomes -1: the same 32 bits, all set.
  PF_ParamFlags_ALL = 0xFFFFFFFF
};

// ---- Interface flags (PF_ParamDef::ui_flags) ------------------------------------------------
enum {
  PF_PUI_NONE = 0,
  PF_PUI_TOPIC = 1L << 0,
  PF_PUI_CONTROL = 1L << 1,
  PF_PUI_STD_CONTROL_ONLY = 1L << 2,
  PF_PUI_NO_ECW_UI = 1L << 3,
  PF_PUI_ECW_SEPARATOR = 1L << 4,
  PF_PUI_DISABLED = 1L << 5,
  PF_PUI_DONT_ERASE_TOPIC = 1L << 6,
  PF_PUI_DONT_ERASE_CONTROL = 1L << 7,
  PF_PUI_RADIO_BUTTON = 1L << 8,
  PF_PUI_INVISIBLE = 1L << 9,
  PF_PUI_RESERVED = 1L << 10
};

// ---- Slider display flags (PF_FloatSliderDef::display_flags) --------------------------------
enum {
  PF_ValueDisplayFlag_NONE = 0,
  PF_ValueDisplayFlag_PERCENT = 1 << 0,
  PF_ValueDisplayFlag_PIXEL = 1 << 1,
  PF_ValueDisplayFlag_RESERVED1 = 1 << 2,
  PF_ValueDisplayFlag_REVERSE = 1 << 3
};

// ---- Change flags (PF_ParamDef::uu.change_flags) --------------------------------------------
enum {
  PF_ChangeFlag_NONE = 0,
  PF_ChangeFlag_CHANGED_VALUE = 1L << 0,
  PF_ChangeFlag_RESERVED = 1L << 1,
  PF_ChangeFlag_SET_TO_VARY = 1L << 2,
  PF_ChangeFlag_SET_TO_CONSTANT = 1L << 3
};

// ---- Output flags (PF_OutData::out_flags) ---------------------------------------------------
// The last is 1L << 31: with a 32-bit long (64-bit Windows) that is INT_MIN and the members
// promote to int; with a 64-bit long (64-bit Linux) it is 2^31 and they promote to unsigned int.
// Written as the SDK writes it, the stand-in draws the same conversions on either platform.
enum {
  PF_OutFlag_NONE = 0L,
  PF_OutFlag_KEEP_RESOURCE_OPEN = 1L << 0,
  PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
  PF_OutFlag_NON_PARAM_VARY = 1L << 2,
  PF_OutFlag_RESERVED6 = 1L << 3,
  PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1L << 4,
  PF_OutFlag_I_DO_DIALOG = 1L << 5,
  PF_OutFlag_USE_OUTPUT_EXTENT = 1L << 6,
  PF_OutFlag_SEND_DO_DIALOG = 1L << 7,
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8,
  PF_OutFlag_I_EXPAND_BUFFER = 1L << 9,
  PF_OutFlag_PIX_INDEPENDENT = 1L << 10,
  PF_OutFlag_I_WRITE_INPUT_BUFFER = 1L << 11,
  PF_OutFlag_I_SHRINK_BUFFER = 1L << 12,
  PF_OutFlag_WORKS_IN_PLACE = 1L << 13,
  PF_OutFlag_RESERVED8 = 1L << 14,
  PF_OutFlag_CUSTOM_UI = 1L << 15,
  PF_OutFlag_RESERVED7 = 1L << 16,
  PF_OutFlag_REFRESH_UI = 1L << 17,
  PF_OutFlag_NOP_RENDER = 1L << 18,
  PF_OutFlag_I_USE_SHUTTER_ANGLE = 1L << 19,
  PF_OutFlag_I_USE_AUDIO = 1L << 20,
  PF_OutFlag_I_AM_OBSOLETE = 1L << 21,
  PF_OutFlag_FORCE_RERENDER = 1L << 22,
  PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1L << 23,
  PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1L << 24,
  PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
  PF_OutFlag_AUDIO_FLOAT_ONLY = 1L << 27,
  PF_OutFlag_AUDIO_IIR = 1L << 28,
  PF_OutFlag_I_SYNTHESIZE_AUDIO = 1L << 29,
  PF_OutFlag_AUDIO_EFFECT_TOO = 1L << 30,
  // In the signed PF_OutFlags this is the sign bit, so a masked result can be negative: test it
  // with != 0, not > 0.
  PF_OutFlag_AUDIO_EFFECT_ONLY = 1L << 31
};

// ---- Output flags, second word (PF_OutData::out_flags2); bit 9 is not assigned ---------------
enum {
  PF_OutFlag2_NONE = 0L,
  PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1L << 0,
  PF_OutFlag2_I_USE_3D_CAMERA = 1L << 1,
  PF_OutFlag2_I_USE_3D_LIGHTS = 1L << 2,
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1L << 3,
  PF_OutFlag2_I_AM_THREADSAFE = 1L << 4,
  PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1L << 5,
  PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1L << 6,
  PF_OutFlag2_REVEALS_ZERO_ALPHA = 1L << 7,
  PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1L << 8,
  // Bit 10, value 1024. The position skips one after the line above, so it cannot be found by
  // counting members.
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
  PF_OutFlag2_RESERVED9 = 1L << 11,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
  PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1L << 13,
  PF_OutFlag2_I_AM_DEPRECATED = 1L << 14,
  PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1L << 15,
  PF_OutFlag2_RESERVED10 = 1L << 16,
  PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1L << 17,
  PF_OutFlag2_I_USE_TIMECODE = 1L << 18,
  PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1L << 19,
  PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1L << 20,
  PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1L << 21,
  PF_OutFlag2_AE13_5_THREADSAFE = 1L << 22,
  PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 1L << 23,
  PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 1L << 24,
  PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 1L << 25,
  PF_OutFlag2_RESERVED12 = 1L << 26,
  PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27,
  PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 1L << 28,
  PF_OutFlag2_SUPPORTS_DIRECTX_RENDERING = 1L << 29
};

// ---- Geometry -------------------------------------------------------------------------------
typedef struct PF_LRect {
  // Right and bottom are exclusive: the render takes right - left as the width, so {0, 0, 1920,
  // 1080} covers columns 0 to 1919 and rows 0 to 1079.
  A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;
typedef struct PF_Point {
  A_long h, v;
} PF_Point;
typedef struct PF_RationalScale {
  // Signed over unsigned: dividing the two directly converts num to unsigned, so -1 / 2 would give
  // 2147483647. DownsampledExtent converts both to double first and raises den to at least 1, so
  // an extent of 1921 at 1/2 gives 960.5 + 0.5 = 961.
  A_long num;
  A_u_long den;
} PF_RationalScale;
typedef struct PF_SpecVersion {
  A_short major;
  A_short minor;
} PF_SpecVersion;

// ---- Pixels and worlds (channel order alpha, red, green, blue) -------------------------------
typedef struct PF_Pixel {
  // Alpha comes first in memory. The render reinterprets pointers to these pixels as the engine's
  // own type, and its static_asserts stop the build if a channel's type or offset differs.
  A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;
typedef struct PF_Pixel16 {
  // Full scale is not the type's maximum of 65535: half intensity is 16384, and 8-bit values scale
  // by 32768 / 255, not by 257.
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
  // Typed as 8-bit pixels whatever the depth, so the real format must be known before the pointer
  // is cast or indexed; IterateWithToneTable asks the world suite for it. SmartRender also allows
  // for a null here.
  PF_PixelPtr data;
  // Bytes from one row to the next, which can exceed width times the pixel size. Being signed, it
  // can step backwards through memory. Widen before multiplying by a row number: 30000 float
  // pixels take 480000 bytes, and 5000 such rows come to 2400000000, past the 32-bit limit.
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
  // `default` is a C++ keyword and cannot name a member, hence the spelling here and in the
  // parameter definitions.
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
  // With three choices the values are 1, 2 and 3, so an index into a zero-based table is value -
  // 1.
  PF_ParamValue value;  // 1-based
  A_short num_choices;
  A_short dephault;
  union {
    A_long id;
    // num_choices has to agree with this string: "A|B|C" has two bars and three choices. The
    // pointer shares its storage with id, so setting one overwrites the other.
    const A_char* namesptr;  // choices joined by '|'
  } u;
} PF_PopupDef;

typedef struct PF_ColorDef {
  // Eight bits per channel even when the frame is rendered at 16 bits or float, so a picked colour
  // has steps of 1/255.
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
  // A double, while the limits below are floats. Rounding can matter at the edge: 0.1f widens to
  // about 0.1000000015, so a value of 0.1 compares as less than a valid_min of 0.1f.
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[32];
  // The valid pair bounds the value itself; the slider pair bounds only what dragging the slider
  // reaches, so a typed value may lie outside the slider pair.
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
  // The largest member, 120 bytes on a 64-bit target against 88 for the float slider, so it sets
  // the size of the union and of each parameter definition.
  PF_LayerDef ld;
  PF_PopupDef pd;
  PF_ColorDef cd;
  PF_ButtonDef button_d;
  PF_FloatSliderDef fs_d;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    // Overlays change_flags in the same four bytes. An id of 5, read as change flags, would look
    // like PF_ChangeFlag_CHANGED_VALUE together with PF_ChangeFlag_SET_TO_VARY.
    A_long id;
    PF_ChangeFlags change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  // Decides which member of u may be read; check it before touching the union when the type is not
  // already known from the parameter's index.
  PF_ParamType param_type;
#if defined(AE_SDK_STANDIN_NAMES_13_28)
  A_char name[32];
#else
  // Room for 31 characters and the terminator. Both branches declare the same 32 bytes, so the
  // choice of name moves no later field.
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
// Pointers to definitions, not an array of definitions: entry i is parameter i, and entry 0 is the
// input layer.
typedef PF_ParamDef** PF_ParamList;

// ---- Per-call records -----------------------------------------------------------------------
typedef struct PF_InteractCallbacks {
  // Times are counted in units of 1/time_scale second: what_time 50 at a scale of 25 is 2 seconds.
  // Each successful checkout must be paired with checkin_param on the same definition, so that
  // definition has to stay alive until then, as the array in CheckedOutParams does.
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  // The unused slots hold their place: each is one function pointer wide, and removing one would
  // shift the slots and the PF_InData fields after it.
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
  // The render raises this to at least 1 before passing it to a checkout, so a zero or negative
  // step does not reach the host.
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  // Size before downsampling. SmartPreRender scales width by downsample_x and height by
  // downsample_y separately, since the two ratios can differ: 1920 at 1/2 becomes 960.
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
  // Where the render gets its suites: both the world suite and the iterate suites are acquired
  // through this pointer.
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
  // May reach beyond the layer, so SmartPreRender clips it: {-10, 0, 500, 300} on a 400 by 300
  // layer becomes {0, 0, 400, 300}. SmartRender clips left and top again in the same way to find
  // the source window's offset; the two must agree or the image shifts.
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
  // The whole extent the effect could produce, whatever was requested: SmartPreRender sets it from
  // the downsampled layer size, while result_rect follows the clipped request.
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  A_short flags;
  // Belongs to the host once set, and must outlive the pre-render call because SmartRender reads
  // it. The record comes from `new`, so it needs the matching delete function below.
  void* pre_render_data;
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_CheckoutResult {
  // The area actually granted, which can be smaller than the one asked for. SmartPreRender saves
  // it for SmartRender; after a failed checkout the zeroed rectangle makes the source window
  // empty, so the input reads as transparent black.
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  PF_Boolean solid;
  A_long ref_width;
  A_long ref_height;
  A_long reserved[6];
} PF_CheckoutResult;

typedef struct PF_PreRenderCallbacks {
  // checkout_idL is the caller's own label for this checkout, separate from the parameter index,
  // and checkout_layer_pixels must later be given the same one. Here both happen to be 0.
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
  // The pointer left by the pre-render. The render only borrows it: deleting it here would free it
  // twice, once more when the host runs the delete function.
  void* pre_render_data;
  const void* gpu_data;
  A_long what_gpu;
  A_u_long device_index;
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL,
                                  PF_EffectWorld** pixels);
  // Due only after a successful checkout with the same id; InputPixels keeps the checkout's error
  // so that its destructor can tell.
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
  // Has no check-in counterpart in this record. Success alone does not prove there is a world:
  // SmartRender also tests the returned pointer for null.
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
// The values 0 to 3 fill the two bits PF_VERSION gives the stage. For example, PF_VERSION(9, 2, 0,
// PF_Stage_RELEASE, 1) splits 9 into 1 << 26 and 1 << 19, then adds 2 << 15, 3 << 9 and 1, giving
// 67700225. Oversized parts are masked, not rejected: build 512 becomes 0.
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA, PF_Stage_BETA, PF_Stage_RELEASE };
