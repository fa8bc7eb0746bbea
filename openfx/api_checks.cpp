// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The binary contract with OpenFX hosts, checked when the plug-in is compiled: the layout of the
// records and the position of every suite function the two sides exchange, and the strings and
// numbers by which they name actions, properties and states. The published API fixes all of
// them; compiled against the published headers (OFX_INCLUDE_DIR) the same checks hold.
#include <cstddef>
#include <string_view>

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace {

constexpr std::size_t kPointer = sizeof(void*);

#define TAVIX_SLOT(Record, member, index) \
  static_assert(offsetof(Record, member) == (index)*kPointer, #Record "::" #member)
#define TAVIX_SIZE(Record, count) \
  static_assert(sizeof(Record) == (count)*kPointer, #Record " has " #count " functions")
#define TAVIX_NAME(macro, text) static_assert(std::string_view(macro) == (text), #macro)

// ---- Records -----------------------------------------------------------------------------------
static_assert(offsetof(OfxHost, host) == 0 && offsetof(OfxHost, fetchSuite) == kPointer);
static_assert(sizeof(OfxHost) == 2 * kPointer);
static_assert(offsetof(OfxPlugin, pluginApi) == 0);
static_assert(offsetof(OfxPlugin, apiVersion) == kPointer);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 2 * kPointer);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 3 * kPointer);
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 3 * kPointer + 4);
static_assert(offsetof(OfxPlugin, setHost) == 4 * kPointer);
static_assert(offsetof(OfxPlugin, mainEntry) == 5 * kPointer);
static_assert(sizeof(OfxRectI) == 16 && offsetof(OfxRectI, y2) == 12);
static_assert(sizeof(OfxRectD) == 32 && sizeof(OfxPointD) == 16 && sizeof(OfxRangeD) == 16);
static_assert(sizeof(OfxStatus) == sizeof(int) && sizeof(OfxTime) == sizeof(double));

// ---- Suites: every function in its slot --------------------------------------------------------
TAVIX_SLOT(OfxPropertySuiteV1, propSetPointer, 0);
TAVIX_SLOT(OfxPropertySuiteV1, propSetString, 1);
TAVIX_SLOT(OfxPropertySuiteV1, propSetDouble, 2);
TAVIX_SLOT(OfxPropertySuiteV1, propSetInt, 3);
TAVIX_SLOT(OfxPropertySuiteV1, propSetPointerN, 4);
TAVIX_SLOT(OfxPropertySuiteV1, propSetStringN, 5);
TAVIX_SLOT(OfxPropertySuiteV1, propSetDoubleN, 6);
TAVIX_SLOT(OfxPropertySuiteV1, propSetIntN, 7);
TAVIX_SLOT(OfxPropertySuiteV1, propGetPointer, 8);
TAVIX_SLOT(OfxPropertySuiteV1, propGetString, 9);
TAVIX_SLOT(OfxPropertySuiteV1, propGetDouble, 10);
TAVIX_SLOT(OfxPropertySuiteV1, propGetInt, 11);
TAVIX_SLOT(OfxPropertySuiteV1, propGetPointerN, 12);
TAVIX_SLOT(OfxPropertySuiteV1, propGetStringN, 13);
TAVIX_SLOT(OfxPropertySuiteV1, propGetDoubleN, 14);
TAVIX_SLOT(OfxPropertySuiteV1, propGetIntN, 15);
TAVIX_SLOT(OfxPropertySuiteV1, propReset, 16);
TAVIX_SLOT(OfxPropertySuiteV1, propGetDimension, 17);
TAVIX_SIZE(OfxPropertySuiteV1, 18);

TAVIX_SLOT(OfxParameterSuiteV1, paramDefine, 0);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetHandle, 1);
TAVIX_SLOT(OfxParameterSuiteV1, paramSetGetPropertySet, 2);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetPropertySet, 3);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetValue, 4);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetValueAtTime, 5);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetDerivative, 6);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetIntegral, 7);
TAVIX_SLOT(OfxParameterSuiteV1, paramSetValue, 8);
TAVIX_SLOT(OfxParameterSuiteV1, paramSetValueAtTime, 9);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetNumKeys, 10);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetKeyTime, 11);
TAVIX_SLOT(OfxParameterSuiteV1, paramGetKeyIndex, 12);
TAVIX_SLOT(OfxParameterSuiteV1, paramDeleteKey, 13);
TAVIX_SLOT(OfxParameterSuiteV1, paramDeleteAllKeys, 14);
TAVIX_SLOT(OfxParameterSuiteV1, paramCopy, 15);
TAVIX_SLOT(OfxParameterSuiteV1, paramEditBegin, 16);
TAVIX_SLOT(OfxParameterSuiteV1, paramEditEnd, 17);
TAVIX_SIZE(OfxParameterSuiteV1, 18);

TAVIX_SLOT(OfxImageEffectSuiteV1, getPropertySet, 0);
TAVIX_SLOT(OfxImageEffectSuiteV1, getParamSet, 1);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipDefine, 2);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipGetHandle, 3);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipGetPropertySet, 4);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipGetImage, 5);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipReleaseImage, 6);
TAVIX_SLOT(OfxImageEffectSuiteV1, clipGetRegionOfDefinition, 7);
TAVIX_SLOT(OfxImageEffectSuiteV1, abort, 8);
TAVIX_SLOT(OfxImageEffectSuiteV1, imageMemoryAlloc, 9);
TAVIX_SLOT(OfxImageEffectSuiteV1, imageMemoryFree, 10);
TAVIX_SLOT(OfxImageEffectSuiteV1, imageMemoryLock, 11);
TAVIX_SLOT(OfxImageEffectSuiteV1, imageMemoryUnlock, 12);
TAVIX_SIZE(OfxImageEffectSuiteV1, 13);

TAVIX_SLOT(OfxMultiThreadSuiteV1, multiThread, 0);
TAVIX_SLOT(OfxMultiThreadSuiteV1, multiThreadNumCPUs, 1);
TAVIX_SLOT(OfxMultiThreadSuiteV1, multiThreadIndex, 2);
TAVIX_SLOT(OfxMultiThreadSuiteV1, multiThreadIsSpawnedThread, 3);
TAVIX_SLOT(OfxMultiThreadSuiteV1, mutexCreate, 4);
TAVIX_SLOT(OfxMultiThreadSuiteV1, mutexDestroy, 5);
TAVIX_SLOT(OfxMultiThreadSuiteV1, mutexLock, 6);
TAVIX_SLOT(OfxMultiThreadSuiteV1, mutexUnLock, 7);
TAVIX_SLOT(OfxMultiThreadSuiteV1, mutexTryLock, 8);
TAVIX_SIZE(OfxMultiThreadSuiteV1, 9);

TAVIX_SLOT(OfxMemorySuiteV1, memoryAlloc, 0);
TAVIX_SLOT(OfxMemorySuiteV1, memoryFree, 1);
TAVIX_SIZE(OfxMemorySuiteV1, 2);
TAVIX_SLOT(OfxMessageSuiteV1, message, 0);
TAVIX_SIZE(OfxMessageSuiteV1, 1);

// ---- Status codes ------------------------------------------------------------------------------
static_assert(kOfxStatOK == 0 && kOfxStatFailed == 1 && kOfxStatErrFatal == 2 &&
              kOfxStatErrUnknown == 3 && kOfxStatErrMissingHostFeature == 4 &&
              kOfxStatErrUnsupported == 5 && kOfxStatErrExists == 6 && kOfxStatErrFormat == 7 &&
              kOfxStatErrMemory == 8 && kOfxStatErrBadHandle == 9 && kOfxStatErrBadIndex == 10 &&
              kOfxStatErrValue == 11 && kOfxStatReplyYes == 12 && kOfxStatReplyNo == 13 &&
              kOfxStatReplyDefault == 14 && kOfxStatErrImageFormat == 1000);
static_assert(kOfxImageEffectPluginApiVersion == 1);

// ---- Names -------------------------------------------------------------------------------------
TAVIX_NAME(kOfxPropertySuite, "OfxPropertySuite");
TAVIX_NAME(kOfxParameterSuite, "OfxParameterSuite");
TAVIX_NAME(kOfxImageEffectSuite, "OfxImageEffectSuite");
TAVIX_NAME(kOfxMultiThreadSuite, "OfxMultiThreadSuite");
TAVIX_NAME(kOfxMemorySuite, "OfxMemorySuite");
TAVIX_NAME(kOfxMessageSuite, "OfxMessageSuite");
TAVIX_NAME(kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI");

TAVIX_NAME(kOfxActionLoad, "OfxActionLoad");
TAVIX_NAME(kOfxActionDescribe, "OfxActionDescribe");
TAVIX_NAME(kOfxActionUnload, "OfxActionUnload");
TAVIX_NAME(kOfxActionCreateInstance, "OfxActionCreateInstance");
TAVIX_NAME(kOfxActionDestroyInstance, "OfxActionDestroyInstance");
TAVIX_NAME(kOfxActionInstanceChanged, "OfxActionInstanceChanged");
TAVIX_NAME(kOfxImageEffectActionDescribeInContext, "OfxImageEffectActionDescribeInContext");
TAVIX_NAME(kOfxImageEffectActionRender, "OfxImageEffectActionRender");
TAVIX_NAME(kOfxImageEffectActionIsIdentity, "OfxImageEffectActionIsIdentity");
TAVIX_NAME(kOfxImageEffectActionGetClipPreferences, "OfxImageEffectActionGetClipPreferences");

TAVIX_NAME(kOfxPropTime, "OfxPropTime");
TAVIX_NAME(kOfxPropType, "OfxPropType");
TAVIX_NAME(kOfxPropName, "OfxPropName");
TAVIX_NAME(kOfxPropVersion, "OfxPropVersion");
TAVIX_NAME(kOfxPropVersionLabel, "OfxPropVersionLabel");
TAVIX_NAME(kOfxPropPluginDescription, "OfxPropPluginDescription");
TAVIX_NAME(kOfxPropLabel, "OfxPropLabel");
TAVIX_NAME(kOfxPropChangeReason, "OfxPropChangeReason");
TAVIX_NAME(kOfxChangeUserEdited, "OfxChangeUserEdited");
TAVIX_NAME(kOfxChangePluginEdited, "OfxChangePluginEdited");
TAVIX_NAME(kOfxChangeTime, "OfxChangeTime");
TAVIX_NAME(kOfxBitDepthNone, "OfxBitDepthNone");
TAVIX_NAME(kOfxBitDepthByte, "OfxBitDepthByte");
TAVIX_NAME(kOfxBitDepthShort, "OfxBitDepthShort");
TAVIX_NAME(kOfxBitDepthHalf, "OfxBitDepthHalf");
TAVIX_NAME(kOfxBitDepthFloat, "OfxBitDepthFloat");

TAVIX_NAME(kOfxTypeParameter, "OfxTypeParameter");
TAVIX_NAME(kOfxParamTypeDouble, "OfxParamTypeDouble");
TAVIX_NAME(kOfxParamTypeChoice, "OfxParamTypeChoice");
TAVIX_NAME(kOfxParamTypeRGB, "OfxParamTypeRGB");
TAVIX_NAME(kOfxParamTypePushButton, "OfxParamTypePushButton");
TAVIX_NAME(kOfxParamPropType, "OfxParamPropType");
TAVIX_NAME(kOfxParamPropScriptName, "OfxParamPropScriptName");
TAVIX_NAME(kOfxParamPropHint, "OfxParamPropHint");
TAVIX_NAME(kOfxParamPropDefault, "OfxParamPropDefault");
TAVIX_NAME(kOfxParamPropAnimates, "OfxParamPropAnimates");
TAVIX_NAME(kOfxParamPropEnabled, "OfxParamPropEnabled");
TAVIX_NAME(kOfxParamPropSecret, "OfxParamPropSecret");
TAVIX_NAME(kOfxParamPropChoiceOption, "OfxParamPropChoiceOption");
TAVIX_NAME(kOfxParamPropMin, "OfxParamPropMin");
TAVIX_NAME(kOfxParamPropMax, "OfxParamPropMax");
TAVIX_NAME(kOfxParamPropDisplayMin, "OfxParamPropDisplayMin");
TAVIX_NAME(kOfxParamPropDisplayMax, "OfxParamPropDisplayMax");
TAVIX_NAME(kOfxParamPropDigits, "OfxParamPropDigits");
TAVIX_NAME(kOfxParamPropDoubleType, "OfxParamPropDoubleType");
TAVIX_NAME(kOfxParamDoubleTypePlain, "OfxParamDoubleTypePlain");

TAVIX_NAME(kOfxTypeImageEffectHost, "OfxTypeImageEffectHost");
TAVIX_NAME(kOfxTypeImageEffect, "OfxTypeImageEffect");
TAVIX_NAME(kOfxTypeImageEffectInstance, "OfxTypeImageEffectInstance");
TAVIX_NAME(kOfxTypeClip, "OfxTypeClip");
TAVIX_NAME(kOfxTypeImage, "OfxTypeImage");
TAVIX_NAME(kOfxImageEffectContextFilter, "OfxImageEffectContextFilter");
TAVIX_NAME(kOfxImageEffectContextGeneral, "OfxImageEffectContextGeneral");
TAVIX_NAME(kOfxImageEffectOutputClipName, "Output");
TAVIX_NAME(kOfxImageEffectSimpleSourceClipName, "Source");
TAVIX_NAME(kOfxImageEffectPropContext, "OfxImageEffectPropContext");
TAVIX_NAME(kOfxImageEffectPropSupportedContexts, "OfxImageEffectPropSupportedContexts");
TAVIX_NAME(kOfxImageEffectPropSupportedPixelDepths, "OfxImageEffectPropSupportedPixelDepths");
TAVIX_NAME(kOfxImageEffectPluginPropGrouping, "OfxImageEffectPluginPropGrouping");
TAVIX_NAME(kOfxImageEffectPluginPropSingleInstance, "OfxImageEffectPluginPropSingleInstance");
TAVIX_NAME(kOfxImageEffectPluginRenderThreadSafety, "OfxImageEffectPluginRenderThreadSafety");
TAVIX_NAME(kOfxImageEffectRenderFullySafe, "OfxImageEffectRenderFullySafe");
TAVIX_NAME(kOfxImageEffectPluginPropHostFrameThreading,
           "OfxImageEffectPluginPropHostFrameThreading");
TAVIX_NAME(kOfxImageEffectPropSupportsMultiResolution, "OfxImageEffectPropSupportsMultiResolution");
TAVIX_NAME(kOfxImageEffectPropSupportsTiles, "OfxImageEffectPropSupportsTiles");
TAVIX_NAME(kOfxImageEffectPropTemporalClipAccess, "OfxImageEffectPropTemporalClipAccess");
TAVIX_NAME(kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths");
TAVIX_NAME(kOfxImageEffectPropSupportedComponents, "OfxImageEffectPropSupportedComponents");
TAVIX_NAME(kOfxImageComponentRGBA, "OfxImageComponentRGBA");
TAVIX_NAME(kOfxImageComponentRGB, "OfxImageComponentRGB");
TAVIX_NAME(kOfxImageEffectPropPixelDepth, "OfxImageEffectPropPixelDepth");
TAVIX_NAME(kOfxImageEffectPropComponents, "OfxImageEffectPropComponents");
TAVIX_NAME(kOfxImageEffectPropPreMultiplication, "OfxImageEffectPropPreMultiplication");
TAVIX_NAME(kOfxImageOpaque, "OfxImageOpaque");
TAVIX_NAME(kOfxImagePreMultiplied, "OfxImageAlphaPremultiplied");
TAVIX_NAME(kOfxImageUnPreMultiplied, "OfxImageAlphaUnPremultiplied");
TAVIX_NAME(kOfxImagePropData, "OfxImagePropData");
TAVIX_NAME(kOfxImagePropBounds, "OfxImagePropBounds");
TAVIX_NAME(kOfxImagePropRowBytes, "OfxImagePropRowBytes");
TAVIX_NAME(kOfxImageEffectPropRenderWindow, "OfxImageEffectPropRenderWindow");
TAVIX_NAME(kOfxImageEffectPropRenderScale, "OfxImageEffectPropRenderScale");

}  // namespace
