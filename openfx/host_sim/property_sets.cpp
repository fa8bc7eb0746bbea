// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The property sets the simulated host serves, as the OpenFX standard 1.5 defines them. A test
// holds this table against the standard's own tables where they are at hand.
#include "openfx/host_sim/property_sets.h"

#include <algorithm>

namespace tavix::openfx::host_sim {
namespace {

// clang-format off
constexpr PropertyRule kRules[] = {
    // ---- ImageEffectHost
    {"ImageEffectHost", "OfxPropAPIVersion", "int", 0, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropType", "string", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropName", "string", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropLabel", "string", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropVersion", "int", 0, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropVersionLabel", "string", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectHostPropIsBackground", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSupportsOverlays", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSupportsMultiResolution", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSupportsTiles", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropTemporalClipAccess", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSupportedComponents", "enum", 0, Writer::Host, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"ImageEffectHost", "OfxImageEffectPropSupportedContexts", "enum", 0, Writer::Host, false, "OfxImageEffectContextGenerator|OfxImageEffectContextFilter|OfxImageEffectContextTransition|OfxImageEffectContextPaint|OfxImageEffectContextGeneral|OfxImageEffectContextRetimer"},
    {"ImageEffectHost", "OfxImageEffectPropMultipleClipDepths", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropOpenCLSupported", "enum", 1, Writer::Host, true, "false|true"},
    {"ImageEffectHost", "OfxImageEffectPropSupportsMultipleClipPARs", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSetableFrameRate", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxImageEffectPropSetableFielding", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsCustomInteract", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsStringAnimation", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsChoiceAnimation", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsBooleanAnimation", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsCustomAnimation", "bool", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsStrChoice", "bool", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsStrChoiceAnimation", "bool", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxParamHostPropMaxParameters", "int", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropMaxPages", "int", 1, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxParamHostPropPageRowColumnCount", "int", 2, Writer::Host, false, ""},
    {"ImageEffectHost", "OfxPropHostOSHandle", "pointer", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxParamHostPropSupportsParametricAnimation", "bool", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxImageEffectInstancePropSequentialRender", "bool", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxImageEffectPropOpenGLRenderSupported", "enum", 1, Writer::Host, false, "false|true|needed"},
    {"ImageEffectHost", "OfxImageEffectPropCPURenderSupported", "enum", 1, Writer::Host, true, "false|true"},
    {"ImageEffectHost", "OfxImageEffectPropRenderQualityDraft", "bool", 1, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxImageEffectHostPropNativeOrigin", "enum", 1, Writer::Host, true, "kOfxImageEffectHostPropNativeOriginBottomLeft|kOfxImageEffectHostPropNativeOriginTopLeft|kOfxImageEffectHostPropNativeOriginCenter"},
    {"ImageEffectHost", "OfxImageEffectPropColourManagementAvailableConfigs", "string", 0, Writer::Host, true, ""},
    {"ImageEffectHost", "OfxImageEffectPropColourManagementStyle", "enum", 1, Writer::Host, true, "OfxImageEffectColourManagementNone|OfxImageEffectColourManagementBasic|OfxImageEffectColourManagementCore|OfxImageEffectColourManagementFull|OfxImageEffectColourManagementOCIO"},
    // ---- EffectDescriptor
    {"EffectDescriptor", "OfxPropType", "string", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxPropLabel", "string", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxPropShortLabel", "string", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxPropLongLabel", "string", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxPropVersion", "int", 0, Writer::PlugIn, true, ""},
    {"EffectDescriptor", "OfxPropVersionLabel", "string", 1, Writer::PlugIn, true, ""},
    {"EffectDescriptor", "OfxPropPluginDescription", "string", 1, Writer::PlugIn, true, ""},
    {"EffectDescriptor", "OfxImageEffectPropSupportedContexts", "enum", 0, Writer::PlugIn, false, "OfxImageEffectContextGenerator|OfxImageEffectContextFilter|OfxImageEffectContextTransition|OfxImageEffectContextPaint|OfxImageEffectContextGeneral|OfxImageEffectContextRetimer"},
    {"EffectDescriptor", "OfxImageEffectPluginPropGrouping", "string", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPluginPropObsolete", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPluginPropSingleInstance", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPluginRenderThreadSafety", "enum", 1, Writer::PlugIn, false, "OfxImageEffectRenderUnsafe|OfxImageEffectRenderInstanceSafe|OfxImageEffectRenderFullySafe"},
    {"EffectDescriptor", "OfxImageEffectPluginPropHostFrameThreading", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPluginPropOverlayInteractV1", "pointer", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropOpenCLSupported", "enum", 1, Writer::PlugIn, true, "false|true"},
    {"EffectDescriptor", "OfxImageEffectPropSupportsMultiResolution", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropSupportsTiles", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropTemporalClipAccess", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropSupportedPixelDepths", "enum", 0, Writer::PlugIn, false, "OfxBitDepthNone|OfxBitDepthByte|OfxBitDepthShort|OfxBitDepthHalf|OfxBitDepthFloat"},
    {"EffectDescriptor", "OfxImageEffectPluginPropFieldRenderTwiceAlways", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropMultipleClipDepths", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropSupportsMultipleClipPARs", "bool", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropClipPreferencesSlaveParam", "string", 0, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropOpenGLRenderSupported", "enum", 1, Writer::PlugIn, false, "false|true|needed"},
    {"EffectDescriptor", "OfxImageEffectPropCPURenderSupported", "enum", 1, Writer::PlugIn, true, "false|true"},
    {"EffectDescriptor", "OfxPluginPropFilePath", "string", 1, Writer::Host, false, ""},
    {"EffectDescriptor", "OfxOpenGLPropPixelDepth", "enum", 0, Writer::PlugIn, true, "OfxBitDepthNone|OfxBitDepthByte|OfxBitDepthShort|OfxBitDepthHalf|OfxBitDepthFloat"},
    {"EffectDescriptor", "OfxImageEffectPluginPropOverlayInteractV2", "pointer", 1, Writer::PlugIn, false, ""},
    {"EffectDescriptor", "OfxImageEffectPropColourManagementAvailableConfigs", "string", 0, Writer::PlugIn, true, ""},
    {"EffectDescriptor", "OfxImageEffectPropColourManagementStyle", "enum", 1, Writer::PlugIn, true, "OfxImageEffectColourManagementNone|OfxImageEffectColourManagementBasic|OfxImageEffectColourManagementCore|OfxImageEffectColourManagementFull|OfxImageEffectColourManagementOCIO"},
    {"EffectDescriptor", "OfxImageEffectPropNoSpatialAwareness", "enum", 1, Writer::PlugIn, true, "false|true"},
    // ---- EffectInstance
    {"EffectInstance", "OfxPropType", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropContext", "enum", 1, Writer::Host, false, "OfxImageEffectContextGenerator|OfxImageEffectContextFilter|OfxImageEffectContextTransition|OfxImageEffectContextPaint|OfxImageEffectContextGeneral|OfxImageEffectContextRetimer"},
    {"EffectInstance", "OfxPropInstanceData", "pointer", 1, Writer::Both, false, ""},
    {"EffectInstance", "OfxImageEffectPropProjectSize", "double", 2, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropProjectOffset", "double", 2, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropProjectExtent", "double", 2, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropPixelAspectRatio", "double", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectInstancePropEffectDuration", "double", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectInstancePropSequentialRender", "bool", 1, Writer::Both, false, ""},
    {"EffectInstance", "OfxImageEffectPropSupportsTiles", "bool", 1, Writer::Both, false, ""},
    {"EffectInstance", "OfxImageEffectPropOpenGLRenderSupported", "enum", 1, Writer::Both, false, "false|true|needed"},
    {"EffectInstance", "OfxImageEffectPropCPURenderSupported", "enum", 1, Writer::Both, true, "false|true"},
    {"EffectInstance", "OfxImageEffectPropFrameRate", "double", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxPropIsInteractive", "bool", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropOCIOConfig", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropOCIODisplay", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropOCIOView", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropColourManagementConfig", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropColourManagementStyle", "enum", 1, Writer::Host, false, "OfxImageEffectColourManagementNone|OfxImageEffectColourManagementBasic|OfxImageEffectColourManagementCore|OfxImageEffectColourManagementFull|OfxImageEffectColourManagementOCIO"},
    {"EffectInstance", "OfxImageEffectPropDisplayColourspace", "string", 1, Writer::Host, false, ""},
    {"EffectInstance", "OfxImageEffectPropPluginHandle", "pointer", 1, Writer::Host, false, ""},
    // ---- ClipDescriptor
    {"ClipDescriptor", "OfxPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxPropName", "string", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxPropLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxPropShortLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxPropLongLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxImageEffectPropSupportedComponents", "enum", 0, Writer::PlugIn, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"ClipDescriptor", "OfxImageEffectPropTemporalClipAccess", "bool", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxImageClipPropOptional", "bool", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxImageClipPropFieldExtraction", "enum", 1, Writer::PlugIn, false, "OfxFieldNone|OfxFieldLower|OfxFieldUpper|OfxFieldBoth|OfxFieldSingle|OfxFieldDoubled"},
    {"ClipDescriptor", "OfxImageClipPropIsMask", "bool", 1, Writer::PlugIn, false, ""},
    {"ClipDescriptor", "OfxImageEffectPropSupportsTiles", "bool", 1, Writer::PlugIn, false, ""},
    // ---- ClipInstance
    {"ClipInstance", "OfxPropType", "string", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxPropName", "string", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxPropLabel", "string", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxPropShortLabel", "string", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxPropLongLabel", "string", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropSupportedComponents", "enum", 0, Writer::Host, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"ClipInstance", "OfxImageEffectPropTemporalClipAccess", "bool", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageClipPropColourspace", "string", 1, Writer::Both, false, ""},
    {"ClipInstance", "OfxImageClipPropPreferredColourspaces", "string", 0, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageClipPropOptional", "bool", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageClipPropFieldExtraction", "enum", 1, Writer::Host, false, "OfxFieldNone|OfxFieldLower|OfxFieldUpper|OfxFieldBoth|OfxFieldSingle|OfxFieldDoubled"},
    {"ClipInstance", "OfxImageClipPropIsMask", "bool", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropSupportsTiles", "bool", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropPixelDepth", "enum", 1, Writer::Host, false, "OfxBitDepthNone|OfxBitDepthByte|OfxBitDepthShort|OfxBitDepthHalf|OfxBitDepthFloat"},
    {"ClipInstance", "OfxImageEffectPropComponents", "enum", 1, Writer::Host, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"ClipInstance", "OfxImageClipPropUnmappedPixelDepth", "enum", 1, Writer::Host, false, "OfxBitDepthNone|OfxBitDepthByte|OfxBitDepthShort|OfxBitDepthHalf|OfxBitDepthFloat"},
    {"ClipInstance", "OfxImageClipPropUnmappedComponents", "enum", 1, Writer::Host, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"ClipInstance", "OfxImageEffectPropPreMultiplication", "enum", 1, Writer::Host, false, "OfxImageOpaque|OfxImageAlphaPremultiplied|OfxImageAlphaUnPremultiplied"},
    {"ClipInstance", "OfxImagePropPixelAspectRatio", "double", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropFrameRate", "double", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropFrameRange", "double", 2, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageClipPropFieldOrder", "enum", 1, Writer::Host, false, "OfxFieldNone|OfxFieldLower|OfxFieldUpper"},
    {"ClipInstance", "OfxImageClipPropConnected", "bool", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropUnmappedFrameRange", "double", 2, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageEffectPropUnmappedFrameRate", "double", 1, Writer::Host, false, ""},
    {"ClipInstance", "OfxImageClipPropContinuousSamples", "bool", 1, Writer::Host, false, ""},
    // ---- Image
    {"Image", "OfxPropType", "string", 1, Writer::Host, false, ""},
    {"Image", "OfxImageEffectPropPixelDepth", "enum", 1, Writer::Host, false, "OfxBitDepthNone|OfxBitDepthByte|OfxBitDepthShort|OfxBitDepthHalf|OfxBitDepthFloat"},
    {"Image", "OfxImageEffectPropComponents", "enum", 1, Writer::Host, false, "OfxImageComponentNone|OfxImageComponentRGBA|OfxImageComponentRGB|OfxImageComponentAlpha"},
    {"Image", "OfxImageEffectPropPreMultiplication", "enum", 1, Writer::Host, false, "OfxImageOpaque|OfxImageAlphaPremultiplied|OfxImageAlphaUnPremultiplied"},
    {"Image", "OfxImageEffectPropRenderScale", "double", 2, Writer::Host, false, ""},
    {"Image", "OfxImagePropPixelAspectRatio", "double", 1, Writer::Host, false, ""},
    {"Image", "OfxImagePropData", "pointer", 1, Writer::Host, false, ""},
    {"Image", "OfxImagePropBounds", "int", 4, Writer::Host, false, ""},
    {"Image", "OfxImagePropRegionOfDefinition", "int", 4, Writer::Host, false, ""},
    {"Image", "OfxImagePropRowBytes", "int", 1, Writer::Host, false, ""},
    {"Image", "OfxImagePropField", "enum", 1, Writer::Host, false, "OfxFieldNone|OfxFieldBoth|OfxFieldLower|OfxFieldUpper"},
    {"Image", "OfxImagePropUniqueIdentifier", "string", 1, Writer::Host, false, ""},
    // ---- ParameterSet
    {"ParameterSet", "OfxPropParamSetNeedsSyncing", "bool", 1, Writer::PlugIn, false, ""},
    {"ParameterSet", "OfxPluginPropParamPageOrder", "string", 0, Writer::PlugIn, false, ""},
    // ---- ParamDouble1D
    {"ParamDouble1D", "OfxParamPropShowTimeMarker", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDoubleType", "enum", 1, Writer::PlugIn, false, "OfxParamDoubleTypePlain|OfxParamDoubleTypeAngle|OfxParamDoubleTypeScale|OfxParamDoubleTypeTime|OfxParamDoubleTypeAbsoluteTime|OfxParamDoubleTypeX|OfxParamDoubleTypeXAbsolute|OfxParamDoubleTypeY|OfxParamDoubleTypeYAbsolute|OfxParamDoubleTypeXY|OfxParamDoubleTypeXYAbsolute"},
    {"ParamDouble1D", "OfxPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxPropName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxPropLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxPropShortLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxPropLongLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropSecret", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropHint", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropScriptName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropParent", "string", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropEnabled", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDataPtr", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxPropIcon", "string", 2, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropInteractV1", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropInteractSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropInteractSizeAspect", "double", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropInteractMinimumSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropInteractPreferedSize", "int", 2, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropHasHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "kOfxParamPropUseHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDefault", "int,double,string,pointer", 0, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropAnimates", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropIsAnimating", "bool", 1, Writer::Host, false, ""},
    {"ParamDouble1D", "OfxParamPropIsAutoKeying", "bool", 1, Writer::Host, false, ""},
    {"ParamDouble1D", "OfxParamPropPersistant", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropEvaluateOnChange", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropPluginMayWrite", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropCacheInvalidation", "enum", 1, Writer::PlugIn, false, "OfxParamInvalidateValueChange|OfxParamInvalidateValueChangeToEnd|OfxParamInvalidateAll"},
    {"ParamDouble1D", "OfxParamPropCanUndo", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropMin", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropMax", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDisplayMin", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDisplayMax", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropIncrement", "double", 1, Writer::PlugIn, false, ""},
    {"ParamDouble1D", "OfxParamPropDigits", "int", 1, Writer::PlugIn, false, ""},
    // ---- ParamsChoice
    {"ParamsChoice", "OfxParamPropChoiceOption", "string", 0, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropChoiceOrder", "int", 0, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropShortLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropLongLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropSecret", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropHint", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropScriptName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropParent", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropEnabled", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropDataPtr", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxPropIcon", "string", 2, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropInteractV1", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropInteractSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropInteractSizeAspect", "double", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropInteractMinimumSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropInteractPreferedSize", "int", 2, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropHasHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "kOfxParamPropUseHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropDefault", "int,double,string,pointer", 0, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropAnimates", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropIsAnimating", "bool", 1, Writer::Host, false, ""},
    {"ParamsChoice", "OfxParamPropIsAutoKeying", "bool", 1, Writer::Host, false, ""},
    {"ParamsChoice", "OfxParamPropPersistant", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropEvaluateOnChange", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropPluginMayWrite", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsChoice", "OfxParamPropCacheInvalidation", "enum", 1, Writer::PlugIn, false, "OfxParamInvalidateValueChange|OfxParamInvalidateValueChangeToEnd|OfxParamInvalidateAll"},
    {"ParamsChoice", "OfxParamPropCanUndo", "bool", 1, Writer::PlugIn, false, ""},
    // ---- ParamsByte
    {"ParamsByte", "OfxPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxPropName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxPropLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxPropShortLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxPropLongLabel", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropType", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropSecret", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropHint", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropScriptName", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropParent", "string", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropEnabled", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropDataPtr", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxPropIcon", "string", 2, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropInteractV1", "pointer", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropInteractSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropInteractSizeAspect", "double", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropInteractMinimumSize", "double", 2, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropInteractPreferedSize", "int", 2, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropHasHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "kOfxParamPropUseHostOverlayHandle", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropDefault", "int,double,string,pointer", 0, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropAnimates", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropIsAnimating", "bool", 1, Writer::Host, false, ""},
    {"ParamsByte", "OfxParamPropIsAutoKeying", "bool", 1, Writer::Host, false, ""},
    {"ParamsByte", "OfxParamPropPersistant", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropEvaluateOnChange", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropPluginMayWrite", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropCacheInvalidation", "enum", 1, Writer::PlugIn, false, "OfxParamInvalidateValueChange|OfxParamInvalidateValueChangeToEnd|OfxParamInvalidateAll"},
    {"ParamsByte", "OfxParamPropCanUndo", "bool", 1, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropMin", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropMax", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropDisplayMin", "int,double", 0, Writer::PlugIn, false, ""},
    {"ParamsByte", "OfxParamPropDisplayMax", "int,double", 0, Writer::PlugIn, false, ""},
};
// clang-format on

}  // namespace

// Gives out the whole rule table, for code that has to walk every property and not look up one.
// The functions below answer the single questions: FindRule whether a set has a property,
// TakesType whether a property can be read or written through a given type, IsListedValue whether
// a string is among the values it may hold. The last two take a rule, so a caller goes through
// FindRule, or this span, first. None of them changes anything, so they may be called from several
// threads at once.
std::span<const PropertyRule> PropertyRules() {
  // The span points at the constant table itself and copies nothing. The table lives as long as
  // the program, so the span, and pointers to single rules, can be kept. Callers see the rows as
  // const. A row added to the table shows up here without a change, because the span takes its
  // length from the array.
  return kRules;
}

// Finds the rule for one property of one set, or null when the set does not have it. Both names
// are needed, because the same property can have different rules in different sets: OfxPropType is
// written by the host in ImageEffectHost and by the plug-in in EffectDescriptor. Null is an
// ordinary answer: OfxImagePropRowBytes has a rule in Image and none in ClipInstance. A caller
// must test for it before passing the rule on, since TakesType and IsListedValue take a reference.
const PropertyRule* FindRule(std::string_view set, std::string_view name) {
  // A linear search from the top of the table, so the order of rows has no effect on the answer
  // and new rows need not be sorted in. Should a set and name ever stand in two rows, the first
  // would win and the second would never be reached.
  const auto it = std::find_if(std::begin(kRules), std::end(kRules), [&](const PropertyRule& r) {
    // Both comparisons are exact, in case and in spelling. Some names in the table look irregular,
    // such as OfxParamPropPersistant or kOfxParamPropUseHostOverlayHandle with its leading k; they
    // are the strings that pass between host and plug-in, so tidying one here would make its
    // lookup fail. A set name that has no rows, the empty one included, matches nothing.
    return r.set == set && r.name == name;
  });
  // The end of the table means no match and must not be dereferenced, hence the test first. The
  // pointer returned leads into the table and not to a copy, so the caller has nothing to free.
  return it == std::end(kRules) ? nullptr : &*it;
}

// Tells whether a property may be accessed through the suite functions of one type, where
// `suite_type` is "int", "double", "string" or "pointer". A rule can name several types separated
// by commas, and one match is enough. For OfxParamPropMin the rule says "int,double", so both of
// these are accepted and "string" is not. Passing "bool" or "enum" as the suite type never
// matches, because those words are translated away on the rule's side only.
bool TakesType(const PropertyRule& rule, std::string_view suite_type) {
  // The standard's types as the property suite carries them: a bool is an int, an enumerated
  // value a string.
  std::string_view types = rule.types;
  // Each round takes one type off the front of `types`, a view that shrinks while the rule's own
  // text stays as it is. The loop ends at a match or when nothing is left, and a rule with a
  // single type goes through it once.
  while (!types.empty()) {
    // For the last or only type there is no comma and find gives npos. The next line can use that
    // as it is, but the step at the end of the loop cannot.
    const std::size_t comma = types.find(',');
    // With npos as the length, substr takes all that remains, so the last type needs no case of
    // its own. Blanks are not trimmed: a rule written as "int, double" would yield " double" with
    // its space and never match, so the lists in the table are written without any.
    std::string_view type = types.substr(0, comma);
    // Rules keep the standard's word "bool", though the suite has no functions for it.
    // OfxParamPropSecret, for example, is a "bool" in the table and the parameter suite sets it
    // with SetInt.
    if (type == "bool") type = "int";
    // An enumerated value travels as its name, so it goes through the string functions; which
    // names are allowed is left to IsListedValue. The two translations cannot run into each other,
    // since "int" is not "enum".
    if (type == "enum") type = "string";
    // The whole word is compared, after translation. For "int,double,string,pointer" and "double",
    // the first round compares "int" and goes on, and the second compares "double" and returns.
    if (type == suite_type) return true;
    // The case without a comma must be told apart: npos + 1 wraps round to 0, so substr would give
    // back the same text and the loop would never end. An empty view ends it instead. With a
    // comma, the rest starts one past it: "int,double" has its comma at 3, so the rest from 4 is
    // "double".
    types = comma == std::string_view::npos ? std::string_view{} : types.substr(comma + 1);
  }
  // Reached when each type has been compared without a match, as with "pointer" against a rule
  // that says "string".
  return false;
}

// Tells whether a string is one that the rule allows. It looks only at the list of values; whether
// the property takes strings at all is the question TakesType answers. The comparison is exact, so
// "True" is refused where the list says "false|true", and so is an empty string.
bool IsListedValue(const PropertyRule& rule, std::string_view value) {
  // A copy of the view, which the loop can shorten without touching the rule.
  std::string_view values = rule.values;
  // No list means no restriction, as for labels and names, which hold free text. Without this line
  // the loop would be skipped and the function would end at false, refusing every value of such a
  // property. It also means that an enumerated property added to the table without its list would
  // accept any string.
  if (values.empty()) return true;
  // Takes the list apart at its bars. For "false|true|needed" and the value "needed", the rounds
  // compare "false", then "true", then "needed", which matches; "draft" would use up all three and
  // fall out of the loop.
  while (!values.empty()) {
    // A bar and not a comma separates values, unlike the types in TakesType, so the two loops
    // cannot share a list.
    const std::size_t bar = values.find('|');
    // Whole entries are compared, which a search for the value inside the full list would not do:
    // that would accept "need" as part of "needed", or "OfxBitDepth" as the start of several
    // depths. For the last entry `bar` is npos and substr takes the rest of the text.
    if (values.substr(0, bar) == value) return true;
    // Guards against the same wrap of npos + 1 as in TakesType. After the last entry the view
    // becomes empty and the loop stops; before that it drops the entry just compared together with
    // its bar, so "false|true" with its bar at 5 goes on from 6 as "true".
    values = bar == std::string_view::npos ? std::string_view{} : values.substr(bar + 1);
  }
  // The rule has a list and the value is not in it. This differs from the early return above,
  // where there was no list to be held to.
  return false;
}

}  // namespace tavix::openfx::host_sim
