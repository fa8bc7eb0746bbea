// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The OpenFX plug-in: its record, the two exported functions, and the actions. The effect is
// described once from the controls table (params.cpp) and renders through the engine's row
// functions (render.cpp).
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/controls.h"
#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "openfx/host_calls.h"
#include "openfx/params.h"
#include "openfx/render.h"
#include "openfx/suites.h"

namespace tavix::openfx {
namespace {

namespace ctl = tavix::controls;

// The identifier: the maker's domain reversed, then the effect's name with '_' for spaces
// ("example.qv-tavix.QV_Tavix").
constexpr auto kIdentifier = [] {
  constexpr std::string_view maker = ctl::kEffectMaker;
  constexpr std::string_view name = ctl::kEffectName;
  std::array<char, maker.size() + name.size() + 2> id{};
  std::size_t at = 0;
  std::size_t end = maker.size();
  while (true) {  // the labels of the domain, last first
    const std::size_t dot = maker.rfind('.', end - 1);
    const std::size_t begin = dot == std::string_view::npos ? 0 : dot + 1;
    for (std::size_t i = begin; i < end; ++i) id[at++] = maker[i];
    id[at++] = '.';
    if (dot == std::string_view::npos) break;
    end = dot;
  }
  for (const char c : name) id[at++] = c == ' ' ? '_' : c;
  return id;
}();

// "1.0.0"
constexpr auto kVersionLabel = [] {
  std::array<char, 3 * 11 + 3> label{};
  std::size_t at = 0;
  const auto put = [&](int n) {
    char digits[11];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n > 0);
    while (count > 0) label[at++] = digits[--count];
  };
  put(ctl::kVersionMajor);
  label[at++] = '.';
  put(ctl::kVersionMinor);
  label[at++] = '.';
  put(ctl::kVersionFix);
  return label;
}();

// Where hosts list the effect.
constexpr char kGrouping[] = "Color";

OfxHost* g_host = nullptr;
Suites g_suites;

void SetHost(OfxHost* host) {
  g_host = host;
}

void Load() {
  if (g_host == nullptr || g_host->fetchSuite == nullptr) {
    throw HostFailure{kOfxStatErrMissingHostFeature};
  }
  const auto fetch = [](const char* name, int version) {
    return g_host->fetchSuite(g_host->host, name, version);
  };
  Suites suites;
  suites.property = static_cast<const OfxPropertySuiteV1*>(fetch(kOfxPropertySuite, 1));
  suites.image_effect = static_cast<const OfxImageEffectSuiteV1*>(fetch(kOfxImageEffectSuite, 1));
  suites.parameter = static_cast<const OfxParameterSuiteV1*>(fetch(kOfxParameterSuite, 1));
  suites.threads = static_cast<const OfxMultiThreadSuiteV1*>(fetch(kOfxMultiThreadSuite, 1));
  if (suites.property == nullptr || suites.image_effect == nullptr || suites.parameter == nullptr) {
    throw HostFailure{kOfxStatErrMissingHostFeature};
  }
  g_suites = suites;
}

void Describe(OfxImageEffectHandle effect) {
  OfxPropertySetHandle handle = nullptr;
  Check(g_suites.image_effect->getPropertySet(effect, &handle));
  const Properties p(*g_suites.property, handle);
  const int version[3] = {ctl::kVersionMajor, ctl::kVersionMinor, ctl::kVersionFix};
  const char* const contexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};
  const char* const depths[] = {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat};
  p.SetString(kOfxPropLabel, ctl::kEffectName);
  p.SetInts(kOfxPropVersion, version);
  p.SetString(kOfxPropVersionLabel, kVersionLabel.data());
  p.SetString(kOfxPropPluginDescription, ctl::kEffectSummary);
  p.SetString(kOfxImageEffectPluginPropGrouping, kGrouping);
  p.SetStrings(kOfxImageEffectPropSupportedContexts, contexts);
  p.SetStrings(kOfxImageEffectPropSupportedPixelDepths, depths);
  p.SetString(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderFullySafe);
  p.SetInt(kOfxImageEffectPluginPropSingleInstance, 0);
  p.SetInt(kOfxImageEffectPluginPropHostFrameThreading, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultiResolution, 1);
  p.SetInt(kOfxImageEffectPropSupportsTiles, 1);
  p.SetInt(kOfxImageEffectPropTemporalClipAccess, 0);
  p.SetInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
}

void DefineClip(OfxImageEffectHandle effect, const char* name) {
  OfxPropertySetHandle handle = nullptr;
  Check(g_suites.image_effect->clipDefine(effect, name, &handle));
  const Properties p(*g_suites.property, handle);
  const char* const components[] = {kOfxImageComponentRGBA, kOfxImageComponentRGB};
  p.SetStrings(kOfxImageEffectPropSupportedComponents, components);
  p.SetInt(kOfxImageEffectPropSupportsTiles, 1);
}

OfxParamSetHandle ParamSetOf(OfxImageEffectHandle effect) {
  OfxParamSetHandle params = nullptr;
  Check(g_suites.image_effect->getParamSet(effect, &params));
  if (params == nullptr) throw HostFailure{kOfxStatFailed};
  return params;
}

void DescribeInContext(OfxImageEffectHandle effect) {
  DefineClip(effect, kOfxImageEffectSimpleSourceClipName);
  DefineClip(effect, kOfxImageEffectOutputClipName);
  DefineParams(g_suites, ParamSetOf(effect));
}

OfxStatus InstanceChanged(OfxImageEffectHandle effect, OfxPropertySetHandle in_args) {
  const Properties in(*g_suites.property, in_args);
  const char* type = in.String(kOfxPropType);
  const char* name = in.String(kOfxPropName);
  const OfxTime time = in.Double(kOfxPropTime);
  if (std::strcmp(type, kOfxTypeParameter) != 0) return kOfxStatReplyDefault;
  ParamChanged(g_suites, ParamSetOf(effect), name, time);
  return kOfxStatOK;
}

// The output keeps the source's premultiplication: the render tones the straight colour and
// hands back the state it was given.
void ClipPreferences(OfxImageEffectHandle effect, OfxPropertySetHandle out_args) {
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle clip_props = nullptr;
  Check(g_suites.image_effect->clipGetHandle(effect, kOfxImageEffectSimpleSourceClipName, &clip,
                                             &clip_props));
  const char* premultiplication =
      Properties(*g_suites.property, clip_props).String(kOfxImageEffectPropPreMultiplication);
  Properties(*g_suites.property, out_args)
      .SetString(kOfxImageEffectPropPreMultiplication, premultiplication);
}

OfxStatus Dispatch(std::string_view a, OfxImageEffectHandle effect, OfxPropertySetHandle in_args,
                   OfxPropertySetHandle out_args) {
  if (a == kOfxActionLoad) {
    Load();
    return kOfxStatOK;
  }
  if (a == kOfxActionUnload) {
    g_suites = Suites{};
    return kOfxStatOK;
  }
  // Every other action needs the suites, which only a successful load fetched.
  if (g_suites.property == nullptr) return kOfxStatFailed;
  if (a == kOfxImageEffectActionRender) {
    Render(g_suites, effect, in_args);
  } else if (a == kOfxActionDescribe) {
    Describe(effect);
  } else if (a == kOfxImageEffectActionDescribeInContext) {
    DescribeInContext(effect);
  } else if (a == kOfxActionCreateInstance) {
    ShowUsedControls(g_suites, ParamSetOf(effect), 0.0);
  } else if (a == kOfxActionDestroyInstance) {
    // nothing is held per instance
  } else if (a == kOfxActionInstanceChanged) {
    return InstanceChanged(effect, in_args);
  } else if (a == kOfxImageEffectActionGetClipPreferences) {
    ClipPreferences(effect, out_args);
  } else {
    return kOfxStatReplyDefault;
  }
  return kOfxStatOK;
}

// The one place where what failed inside becomes a status. A render that fails for any reason
// but the images' format reports kOfxStatFailed.
OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle in_args,
                    OfxPropertySetHandle out_args) {
  if (action == nullptr) return kOfxStatErrBadHandle;
  const std::string_view a(action);
  const bool render = a == kOfxImageEffectActionRender;
  try {
    return Dispatch(a, static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), in_args,
                    out_args);
  } catch (const HostFailure& failure) {
    return render && failure.status != kOfxStatErrImageFormat ? kOfxStatFailed : failure.status;
  } catch (const std::bad_alloc&) {
    return render ? kOfxStatFailed : kOfxStatErrMemory;
  } catch (...) {
    return kOfxStatFailed;
  }
}

OfxPlugin g_plugin = {
    kOfxImageEffectPluginApi,
    kOfxImageEffectPluginApiVersion,
    kIdentifier.data(),
    static_cast<unsigned int>(ctl::kVersionMajor),
    static_cast<unsigned int>(ctl::kVersionMinor),
    SetHost,
    MainEntry,
};

}  // namespace
}  // namespace tavix::openfx

// The two entry points are exported here, whatever OfxExport a header set defines (the published
// headers make it plain `extern` outside Windows, which hidden visibility would keep inside the
// library); exports.map and QV_Tavix_ofx.def then export these two and nothing else.
#if defined(_WIN32)
#define TAVIX_OFX_ENTRY_POINT extern "C"
#else
#define TAVIX_OFX_ENTRY_POINT extern "C" __attribute__((visibility("default")))
#endif

TAVIX_OFX_ENTRY_POINT int OfxGetNumberOfPlugins(void) {
  return 1;
}

TAVIX_OFX_ENTRY_POINT OfxPlugin* OfxGetPlugin(int nth) {
  return nth == 0 ? &tavix::openfx::g_plugin : nullptr;
}
