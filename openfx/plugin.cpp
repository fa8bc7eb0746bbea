// The OpenFX plug-in: its record, the two exported functions, and the actions. The effect is
// described once from the controls table (params.cpp) and renders through the engine's row
// functions (render.cpp).
#include <array>
#include <cstring>
#include <string_view>

#include "controls.h"
#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "params.h"
#include "render.h"
#include "suites.h"

namespace tavix::ofx {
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

OfxStatus Load() {
  if (g_host == nullptr || g_host->fetchSuite == nullptr) return kOfxStatErrMissingHostFeature;
  const auto fetch = [](const char* name, int version) {
    return g_host->fetchSuite(g_host->host, name, version);
  };
  Suites suites;
  suites.property = static_cast<const OfxPropertySuiteV1*>(fetch(kOfxPropertySuite, 1));
  suites.image_effect = static_cast<const OfxImageEffectSuiteV1*>(fetch(kOfxImageEffectSuite, 1));
  suites.parameter = static_cast<const OfxParameterSuiteV1*>(fetch(kOfxParameterSuite, 1));
  suites.threads = static_cast<const OfxMultiThreadSuiteV1*>(fetch(kOfxMultiThreadSuite, 1));
  if (suites.property == nullptr || suites.image_effect == nullptr || suites.parameter == nullptr) {
    return kOfxStatErrMissingHostFeature;
  }
  g_suites = suites;
  return kOfxStatOK;
}

OfxStatus Describe(OfxImageEffectHandle effect) {
  const Suites& s = g_suites;
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = s.image_effect->getPropertySet(effect, &props);
  if (status != kOfxStatOK) return status;
  const OfxPropertySuiteV1& p = *s.property;
  // What a host may do without.
  const int version[3] = {ctl::kVersionMajor, ctl::kVersionMinor, ctl::kVersionFix};
  p.propSetIntN(props, kOfxPropVersion, 3, version);
  p.propSetString(props, kOfxPropVersionLabel, 0, kVersionLabel.data());
  p.propSetString(props, kOfxPropPluginDescription, 0, ctl::kEffectSummary);
  p.propSetString(props, kOfxImageEffectPluginPropGrouping, 0, kGrouping);
  // What makes the effect what it is.
  const char* const contexts[] = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};
  const char* const depths[] = {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat};
  const auto set_int = [&](const char* name, int value) {
    if (status == kOfxStatOK) status = p.propSetInt(props, name, 0, value);
  };
  status = p.propSetString(props, kOfxPropLabel, 0, ctl::kEffectName);
  if (status == kOfxStatOK) {
    status = p.propSetStringN(props, kOfxImageEffectPropSupportedContexts, 2, contexts);
  }
  if (status == kOfxStatOK) {
    status = p.propSetStringN(props, kOfxImageEffectPropSupportedPixelDepths, 3, depths);
  }
  if (status == kOfxStatOK) {
    status = p.propSetString(props, kOfxImageEffectPluginRenderThreadSafety, 0,
                             kOfxImageEffectRenderFullySafe);
  }
  set_int(kOfxImageEffectPluginPropSingleInstance, 0);
  set_int(kOfxImageEffectPluginPropHostFrameThreading, 0);
  set_int(kOfxImageEffectPropSupportsMultiResolution, 1);
  set_int(kOfxImageEffectPropSupportsTiles, 1);
  set_int(kOfxImageEffectPropTemporalClipAccess, 0);
  set_int(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
  return status;
}

OfxStatus DefineClip(OfxImageEffectHandle effect, const char* name) {
  OfxPropertySetHandle props = nullptr;
  OfxStatus status = g_suites.image_effect->clipDefine(effect, name, &props);
  if (status != kOfxStatOK) return status;
  const char* const components[] = {kOfxImageComponentRGBA, kOfxImageComponentRGB};
  status = g_suites.property->propSetStringN(props, kOfxImageEffectPropSupportedComponents, 2,
                                             components);
  if (status == kOfxStatOK) {
    status = g_suites.property->propSetInt(props, kOfxImageEffectPropSupportsTiles, 0, 1);
  }
  return status;
}

OfxStatus DescribeInContext(OfxImageEffectHandle effect) {
  OfxStatus status = DefineClip(effect, kOfxImageEffectSimpleSourceClipName);
  if (status == kOfxStatOK) status = DefineClip(effect, kOfxImageEffectOutputClipName);
  OfxParamSetHandle params = nullptr;
  if (status == kOfxStatOK) status = g_suites.image_effect->getParamSet(effect, &params);
  if (status == kOfxStatOK) status = DefineParams(g_suites, params);
  return status;
}

OfxStatus ParamSetOf(OfxImageEffectHandle effect, OfxParamSetHandle& params) {
  params = nullptr;
  const OfxStatus status = g_suites.image_effect->getParamSet(effect, &params);
  return status == kOfxStatOK && params == nullptr ? kOfxStatFailed : status;
}

OfxStatus CreateInstance(OfxImageEffectHandle effect) {
  OfxParamSetHandle params;
  OfxStatus status = ParamSetOf(effect, params);
  if (status == kOfxStatOK) status = ShowUsedControls(g_suites, params, 0.0);
  return status;
}

OfxStatus InstanceChanged(OfxImageEffectHandle effect, OfxPropertySetHandle in_args) {
  const OfxPropertySuiteV1& p = *g_suites.property;
  char* type = nullptr;
  char* name = nullptr;
  OfxTime time = 0.0;
  OfxStatus status = p.propGetString(in_args, kOfxPropType, 0, &type);
  if (status == kOfxStatOK) status = p.propGetString(in_args, kOfxPropName, 0, &name);
  if (status == kOfxStatOK) status = p.propGetDouble(in_args, kOfxPropTime, 0, &time);
  if (status != kOfxStatOK) return status;
  if (type == nullptr || std::strcmp(type, kOfxTypeParameter) != 0) return kOfxStatReplyDefault;
  OfxParamSetHandle params;
  status = ParamSetOf(effect, params);
  if (status == kOfxStatOK) status = ParamChanged(g_suites, params, name, time);
  return status;
}

// The output keeps the source's premultiplication: the render tones the straight colour and
// hands back the state it was given.
OfxStatus ClipPreferences(OfxImageEffectHandle effect, OfxPropertySetHandle out_args) {
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle clip_props = nullptr;
  char* premultiplication = nullptr;
  OfxStatus status = g_suites.image_effect->clipGetHandle(
      effect, kOfxImageEffectSimpleSourceClipName, &clip, &clip_props);
  if (status == kOfxStatOK) {
    status = g_suites.property->propGetString(clip_props, kOfxImageEffectPropPreMultiplication, 0,
                                              &premultiplication);
  }
  if (status != kOfxStatOK || premultiplication == nullptr) return kOfxStatFailed;
  return g_suites.property->propSetString(out_args, kOfxImageEffectPropPreMultiplication, 0,
                                          premultiplication);
}

OfxStatus MainEntry(const char* action, const void* handle, OfxPropertySetHandle in_args,
                    OfxPropertySetHandle out_args) {
  if (action == nullptr) return kOfxStatErrBadHandle;
  const std::string_view a(action);
  if (a == kOfxActionLoad) return Load();
  if (a == kOfxActionUnload) {
    g_suites = Suites{};
    return kOfxStatOK;
  }
  // Every other action needs the suites, which only a successful load fetched.
  if (g_suites.property == nullptr) return kOfxStatFailed;
  auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  if (a == kOfxImageEffectActionRender) return Render(g_suites, effect, in_args);
  if (a == kOfxActionDescribe) return Describe(effect);
  if (a == kOfxImageEffectActionDescribeInContext) return DescribeInContext(effect);
  if (a == kOfxActionCreateInstance) return CreateInstance(effect);
  if (a == kOfxActionDestroyInstance) return kOfxStatOK;
  if (a == kOfxActionInstanceChanged) return InstanceChanged(effect, in_args);
  if (a == kOfxImageEffectActionGetClipPreferences) return ClipPreferences(effect, out_args);
  return kOfxStatReplyDefault;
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
}  // namespace tavix::ofx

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
  return nth == 0 ? &tavix::ofx::g_plugin : nullptr;
}
