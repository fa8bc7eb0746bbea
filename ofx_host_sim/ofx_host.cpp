#include "ofx_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace tavix::ofx_sim {
namespace {

Host* g_host = nullptr;

// ---- Property suite ----------------------------------------------------------------------------

Property* Find(OfxPropertySetHandle set, const char* name) {
  if (set == nullptr || name == nullptr) return nullptr;
  auto& values = PropertySet::From(set)->values;
  const auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

template <auto kMember, typename T>
OfxStatus SetOne(OfxPropertySetHandle set, const char* name, int index, T value) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || index < 0) return kOfxStatErrBadHandle;
  auto& v = PropertySet::From(set)->values[name].*kMember;
  if (static_cast<std::size_t>(index) >= v.size()) v.resize(static_cast<std::size_t>(index) + 1);
  v[static_cast<std::size_t>(index)] = value;
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus SetN(OfxPropertySetHandle set, const char* name, int count, const T* values) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || count < 0 || values == nullptr) {
    return kOfxStatErrBadHandle;
  }
  auto& v = PropertySet::From(set)->values[name].*kMember;
  v.assign(values, values + count);
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus GetOne(OfxPropertySetHandle set, const char* name, int index, T* value) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  const Property* p = Find(set, name);
  if (p == nullptr || value == nullptr) return kOfxStatErrUnknown;
  const auto& v = p->*kMember;
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return kOfxStatErrBadIndex;
  if constexpr (std::is_same_v<T, char*>) {
    *value = const_cast<char*>(v[static_cast<std::size_t>(index)].c_str());
  } else {
    *value = v[static_cast<std::size_t>(index)];
  }
  return kOfxStatOK;
}

template <auto kMember, typename T>
OfxStatus GetN(OfxPropertySetHandle set, const char* name, int count, T* values) {
  for (int i = 0; i < count; ++i) {
    const OfxStatus status = GetOne<kMember>(set, name, i, values + i);
    if (status != kOfxStatOK) return status;
  }
  return kOfxStatOK;
}

OfxStatus PropSetString(OfxPropertySetHandle s, const char* n, int i, const char* v) {
  if (v == nullptr) return kOfxStatErrValue;
  return SetOne<&Property::strings>(s, n, i, std::string(v));
}
OfxStatus PropSetStringN(OfxPropertySetHandle s, const char* n, int count, const char* const* v) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (s == nullptr || n == nullptr || v == nullptr || count < 0) return kOfxStatErrBadHandle;
  auto& strings = PropertySet::From(s)->values[n].strings;
  strings.clear();
  for (int i = 0; i < count; ++i) strings.emplace_back(v[i] ? v[i] : "");
  return kOfxStatOK;
}
OfxStatus PropReset(OfxPropertySetHandle s, const char* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  return Find(s, n) ? kOfxStatOK : kOfxStatErrUnknown;
}
OfxStatus PropGetDimension(OfxPropertySetHandle s, const char* n, int* count) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  const Property* p = Find(s, n);
  if (p == nullptr || count == nullptr) return kOfxStatErrUnknown;
  *count =
      static_cast<int>(p->strings.size() + p->ints.size() + p->doubles.size() + p->pointers.size());
  return kOfxStatOK;
}

const OfxPropertySuiteV1 kPropertySuite = {
    SetOne<&Property::pointers, void*>,
    PropSetString,
    SetOne<&Property::doubles, double>,
    SetOne<&Property::ints, int>,
    SetN<&Property::pointers, void*>,
    PropSetStringN,
    SetN<&Property::doubles, double>,
    SetN<&Property::ints, int>,
    GetOne<&Property::pointers, void*>,
    GetOne<&Property::strings, char*>,
    GetOne<&Property::doubles, double>,
    GetOne<&Property::ints, int>,
    GetN<&Property::pointers, void*>,
    GetN<&Property::strings, char*>,
    GetN<&Property::doubles, double>,
    GetN<&Property::ints, int>,
    PropReset,
    PropGetDimension,
};

// ---- Parameter suite ---------------------------------------------------------------------------

ParamSet* SetOf(OfxParamSetHandle h) {
  return reinterpret_cast<ParamSet*>(h);
}
Param* ParamOf(OfxParamHandle h) {
  return reinterpret_cast<Param*>(h);
}

OfxStatus ParamDefine(OfxParamSetHandle set, const char* type, const char* name,
                      OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || type == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  const std::string t = type;
  if (t != kOfxParamTypeDouble && t != kOfxParamTypeChoice && t != kOfxParamTypeRGB &&
      t != kOfxParamTypePushButton) {
    return kOfxStatErrUnknown;
  }
  if (SetOf(set)->Find(name) != nullptr) return kOfxStatErrExists;
  auto param = std::make_unique<Param>();
  param->type = t;
  param->name = name;
  param->props.SetString(kOfxPropType, {kOfxTypeParameter});
  param->props.SetString(kOfxPropName, {name});
  param->props.SetString(kOfxParamPropType, {t});
  param->props.SetInt(kOfxParamPropEnabled, {1});
  param->props.SetInt(kOfxParamPropSecret, {0});
  if (props != nullptr) *props = param->props.handle();
  SetOf(set)->params.push_back(std::move(param));
  return kOfxStatOK;
}

OfxStatus ParamGetHandle(OfxParamSetHandle set, const char* name, OfxParamHandle* param,
                         OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || name == nullptr || param == nullptr) return kOfxStatErrBadHandle;
  Param* p = SetOf(set)->Find(name);
  if (p == nullptr) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(p);
  if (props != nullptr) *props = p->props.handle();
  return kOfxStatOK;
}

OfxStatus ParamSetGetPropertySet(OfxParamSetHandle set, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (set == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = SetOf(set)->props.handle();
  return kOfxStatOK;
}

OfxStatus ParamGetPropertySet(OfxParamHandle param, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = ParamOf(param)->props.handle();
  return kOfxStatOK;
}

OfxStatus GetValue(Param* p, va_list args) {
  if (p->type == kOfxParamTypeChoice) {
    *va_arg(args, int*) = static_cast<int>(p->value.at(0));
  } else if (p->type == kOfxParamTypeDouble) {
    *va_arg(args, double*) = p->value.at(0);
  } else if (p->type == kOfxParamTypeRGB) {
    for (int i = 0; i < 3; ++i) *va_arg(args, double*) = p->value.at(static_cast<std::size_t>(i));
  } else {
    return kOfxStatErrBadHandle;
  }
  return kOfxStatOK;
}

OfxStatus ParamGetValue(OfxParamHandle param, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, param);
  const OfxStatus status = GetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

OfxStatus ParamGetValueAtTime(OfxParamHandle param, OfxTime time, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = GetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

OfxStatus SetValue(Param* p, va_list args) {
  if (p->type == kOfxParamTypeChoice) {
    p->value = {static_cast<double>(va_arg(args, int))};
  } else if (p->type == kOfxParamTypeDouble) {
    p->value = {va_arg(args, double)};
  } else if (p->type == kOfxParamTypeRGB) {
    const double r = va_arg(args, double);
    const double g = va_arg(args, double);
    const double b = va_arg(args, double);
    p->value = {r, g, b};
  } else {
    return kOfxStatErrBadHandle;
  }
  return kOfxStatOK;
}

OfxStatus ParamSetValue(OfxParamHandle param, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, param);
  const OfxStatus status = SetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

OfxStatus ParamSetValueAtTime(OfxParamHandle param, OfxTime time, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr) return kOfxStatErrBadHandle;
  va_list args;
  va_start(args, time);
  const OfxStatus status = SetValue(ParamOf(param), args);
  va_end(args);
  return status;
}

// Animation is not simulated: no parameter has keys.
OfxStatus ParamUnsupported(OfxParamHandle, OfxTime, ...) {
  return kOfxStatErrUnsupported;
}
OfxStatus ParamIntegral(OfxParamHandle, OfxTime, OfxTime, ...) {
  return kOfxStatErrUnsupported;
}
OfxStatus ParamGetNumKeys(OfxParamHandle param, unsigned int* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (param == nullptr || n == nullptr) return kOfxStatErrBadHandle;
  *n = 0;
  return kOfxStatOK;
}
OfxStatus ParamGetKeyTime(OfxParamHandle, unsigned int, OfxTime*) {
  return kOfxStatErrBadIndex;
}
OfxStatus ParamGetKeyIndex(OfxParamHandle, OfxTime, int, int*) {
  return kOfxStatFailed;
}
OfxStatus ParamDeleteKey(OfxParamHandle, OfxTime) {
  return kOfxStatErrBadIndex;
}
OfxStatus ParamDeleteAllKeys(OfxParamHandle) {
  return kOfxStatOK;
}
OfxStatus ParamCopy(OfxParamHandle, OfxParamHandle, OfxTime, const OfxRangeD*) {
  return kOfxStatErrUnsupported;
}
OfxStatus ParamEditBegin(OfxParamSetHandle set, const char* name) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  return set != nullptr && name != nullptr ? kOfxStatOK : kOfxStatErrBadHandle;
}
OfxStatus ParamEditEnd(OfxParamSetHandle set) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  return set != nullptr ? kOfxStatOK : kOfxStatErrBadHandle;
}

const OfxParameterSuiteV1 kParameterSuite = {
    ParamDefine,      ParamGetHandle,      ParamSetGetPropertySet, ParamGetPropertySet,
    ParamGetValue,    ParamGetValueAtTime, ParamUnsupported,       ParamIntegral,
    ParamSetValue,    ParamSetValueAtTime, ParamGetNumKeys,        ParamGetKeyTime,
    ParamGetKeyIndex, ParamDeleteKey,      ParamDeleteAllKeys,     ParamCopy,
    ParamEditBegin,   ParamEditEnd,
};

// ---- Image effect suite ------------------------------------------------------------------------

Effect* EffectOf(OfxImageEffectHandle h) {
  return reinterpret_cast<Effect*>(h);
}
Clip* ClipOf(OfxImageClipHandle h) {
  return reinterpret_cast<Clip*>(h);
}

OfxStatus GetPropertySet(OfxImageEffectHandle effect, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = EffectOf(effect)->props.handle();
  return kOfxStatOK;
}

OfxStatus GetParamSet(OfxImageEffectHandle effect, OfxParamSetHandle* set) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || set == nullptr) return kOfxStatErrBadHandle;
  *set = reinterpret_cast<OfxParamSetHandle>(&EffectOf(effect)->params);
  return kOfxStatOK;
}

OfxStatus ClipDefine(OfxImageEffectHandle effect, const char* name, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || name == nullptr) return kOfxStatErrBadHandle;
  if (EffectOf(effect)->FindClip(name) != nullptr) return kOfxStatErrExists;
  auto clip = std::make_unique<Clip>();
  clip->name = name;
  clip->props.SetString(kOfxPropType, {kOfxTypeClip});
  clip->props.SetString(kOfxPropName, {name});
  if (props != nullptr) *props = clip->props.handle();
  EffectOf(effect)->clips.push_back(std::move(clip));
  return kOfxStatOK;
}

OfxStatus ClipGetHandle(OfxImageEffectHandle effect, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (effect == nullptr || name == nullptr || clip == nullptr) return kOfxStatErrBadHandle;
  Clip* c = EffectOf(effect)->FindClip(name);
  if (c == nullptr) return kOfxStatErrUnknown;
  *clip = reinterpret_cast<OfxImageClipHandle>(c);
  if (props != nullptr) *props = c->props.handle();
  return kOfxStatOK;
}

OfxStatus ClipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || props == nullptr) return kOfxStatErrBadHandle;
  *props = ClipOf(clip)->props.handle();
  return kOfxStatOK;
}

OfxStatus ClipGetImage(OfxImageClipHandle clip, OfxTime, const OfxRectD*,
                       OfxPropertySetHandle* image) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || image == nullptr) return kOfxStatErrBadHandle;
  Frame* frame = ClipOf(clip)->frame;
  if (frame == nullptr) return kOfxStatFailed;
  auto* props = new PropertySet;
  props->SetString(kOfxPropType, {kOfxTypeImage});
  props->SetPointer(kOfxImagePropData, frame->data);
  props->SetInt(kOfxImagePropBounds,
                {frame->bounds.x1, frame->bounds.y1, frame->bounds.x2, frame->bounds.y2});
  props->SetInt(kOfxImagePropRowBytes, {static_cast<int>(frame->row_bytes)});
  props->SetString(kOfxImageEffectPropPixelDepth, {frame->depth});
  props->SetString(kOfxImageEffectPropComponents, {frame->components});
  props->SetString(kOfxImageEffectPropPreMultiplication, {frame->premultiplication});
  ++Host::Current().images_;
  *image = props->handle();
  return kOfxStatOK;
}

// Releasing never fails: a host that refused would leave the plug-in nothing to do.
OfxStatus ClipReleaseImage(OfxPropertySetHandle image) {
  if (image == nullptr) return kOfxStatErrBadHandle;
  delete PropertySet::From(image);
  --Host::Current().images_;
  return kOfxStatOK;
}

OfxStatus ClipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime, OfxRectD* bounds) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (clip == nullptr || bounds == nullptr || ClipOf(clip)->frame == nullptr) {
    return kOfxStatErrBadHandle;
  }
  const OfxRectI& b = ClipOf(clip)->frame->bounds;
  *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
  return kOfxStatOK;
}

int Abort(OfxImageEffectHandle) {
  return 0;
}

OfxStatus ImageMemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) {
  return kOfxStatErrMemory;
}
OfxStatus ImageMemoryHandleOnly(OfxImageMemoryHandle) {
  return kOfxStatErrBadHandle;
}
OfxStatus ImageMemoryLock(OfxImageMemoryHandle, void**) {
  return kOfxStatErrBadHandle;
}

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    GetPropertySet,
    GetParamSet,
    ClipDefine,
    ClipGetHandle,
    ClipGetPropertySet,
    ClipGetImage,
    ClipReleaseImage,
    ClipGetRegionOfDefinition,
    Abort,
    ImageMemoryAlloc,
    ImageMemoryHandleOnly,
    ImageMemoryLock,
    ImageMemoryHandleOnly,
};

// ---- Multi-thread suite ------------------------------------------------------------------------

thread_local unsigned int t_index = 0;
thread_local bool t_spawned = false;

OfxStatus MultiThread(OfxThreadFunctionV1 func, unsigned int n, void* arg) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (func == nullptr) return kOfxStatErrBadHandle;
  if (t_spawned) return kOfxStatErrExists;
  std::vector<std::thread> workers;
  for (unsigned int i = 0; i < n; ++i) {
    workers.emplace_back([=] {
      t_index = i;
      t_spawned = true;
      func(i, n, arg);
    });
  }
  for (std::thread& w : workers) w.join();
  return kOfxStatOK;
}
OfxStatus MultiThreadNumCPUs(unsigned int* n) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (n == nullptr) return kOfxStatErrBadHandle;
  *n = Host::Current().threads;
  return kOfxStatOK;
}
OfxStatus MultiThreadIndex(unsigned int* index) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (index == nullptr) return kOfxStatErrBadHandle;
  *index = t_index;
  return kOfxStatOK;
}
int MultiThreadIsSpawnedThread() {
  return t_spawned ? 1 : 0;
}

struct Mutex {
  std::recursive_mutex m;
};
Mutex* MutexOf(OfxMutexHandle h) {
  return reinterpret_cast<Mutex*>(h);
}
OfxStatus MutexCreate(OfxMutexHandle* mutex, int lock_count) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  auto* m = new Mutex;
  for (int i = 0; i < lock_count; ++i) m->m.lock();
  *mutex = reinterpret_cast<OfxMutexHandle>(m);
  return kOfxStatOK;
}
OfxStatus MutexDestroy(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  delete MutexOf(mutex);
  return kOfxStatOK;
}
OfxStatus MutexLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  MutexOf(mutex)->m.lock();
  return kOfxStatOK;
}
OfxStatus MutexUnLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  MutexOf(mutex)->m.unlock();
  return kOfxStatOK;
}
OfxStatus MutexTryLock(const OfxMutexHandle mutex) {
  if (mutex == nullptr) return kOfxStatErrBadHandle;
  return MutexOf(mutex)->m.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kMultiThreadSuite = {
    MultiThread,  MultiThreadNumCPUs, MultiThreadIndex, MultiThreadIsSpawnedThread,
    MutexCreate,  MutexDestroy,       MutexLock,        MutexUnLock,
    MutexTryLock,
};

// ---- Memory and message suites -----------------------------------------------------------------

OfxStatus MemoryAlloc(void*, size_t bytes, void** data) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (data == nullptr) return kOfxStatErrBadHandle;
  *data = std::malloc(bytes == 0 ? 1 : bytes);
  if (*data == nullptr) return kOfxStatErrMemory;
  ++Host::Current().memory_;
  return kOfxStatOK;
}
OfxStatus MemoryFree(void* data) {
  if (data == nullptr) return kOfxStatErrBadHandle;
  std::free(data);
  --Host::Current().memory_;
  return kOfxStatOK;
}
const OfxMemorySuiteV1 kMemorySuite = {MemoryAlloc, MemoryFree};

OfxStatus Message(void*, const char* type, const char* id, const char* format, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (format == nullptr) return kOfxStatErrBadHandle;
  std::fprintf(stderr, "[%s %s] ", type ? type : "", id ? id : "");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return kOfxStatOK;
}
const OfxMessageSuiteV1 kMessageSuite = {Message};

const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
  Host& host = Host::Current();
  if (host.Fail() || name == nullptr || version != 1 || host.missing_suites.count(name) != 0) {
    return nullptr;
  }
  const std::string n = name;
  if (n == kOfxPropertySuite) return &kPropertySuite;
  if (n == kOfxParameterSuite) return &kParameterSuite;
  if (n == kOfxImageEffectSuite) return &kImageEffectSuite;
  if (n == kOfxMultiThreadSuite) return &kMultiThreadSuite;
  if (n == kOfxMemorySuite) return &kMemorySuite;
  if (n == kOfxMessageSuite) return &kMessageSuite;
  return nullptr;
}

}  // namespace

// ---- The host ----------------------------------------------------------------------------------

std::string PropertySet::String(const std::string& name, std::size_t i) const {
  const auto it = values.find(name);
  return it != values.end() && i < it->second.strings.size() ? it->second.strings[i] : "";
}
int PropertySet::Int(const std::string& name, std::size_t i) const {
  const auto it = values.find(name);
  return it != values.end() && i < it->second.ints.size() ? it->second.ints[i] : 0;
}
double PropertySet::Double(const std::string& name, std::size_t i) const {
  const auto it = values.find(name);
  return it != values.end() && i < it->second.doubles.size() ? it->second.doubles[i] : 0.0;
}

Param* ParamSet::Find(const std::string& name) const {
  for (const auto& p : params) {
    if (p->name == name) return p.get();
  }
  return nullptr;
}

Clip* Effect::FindClip(const std::string& name) const {
  for (const auto& c : clips) {
    if (c->name == name) return c.get();
  }
  return nullptr;
}

std::size_t Frame::BytesPerPixel() const {
  const std::size_t channels = components == kOfxImageComponentRGB ? 3 : 4;
  const std::size_t bytes = depth == kOfxBitDepthByte ? 1 : depth == kOfxBitDepthShort ? 2 : 4;
  return channels * bytes;
}

Frame Frame::Make(const std::string& depth, const std::string& components, OfxRectI bounds,
                  std::size_t pad, bool downwards, unsigned char fill) {
  Frame f;
  f.depth = depth;
  f.components = components;
  f.bounds = bounds;
  const std::size_t width = static_cast<std::size_t>(bounds.x2 - bounds.x1);
  const std::size_t height = static_cast<std::size_t>(bounds.y2 - bounds.y1);
  const std::size_t stride = width * f.BytesPerPixel() + pad;
  f.storage.assign(stride * height + 1, fill);
  f.row_bytes =
      downwards ? -static_cast<std::ptrdiff_t>(stride) : static_cast<std::ptrdiff_t>(stride);
  f.data = f.storage.data() + (downwards && height > 0 ? stride * (height - 1) : 0);
  return f;
}

Host::Host(const std::string& binary_path) : library_(binary_path) {
  if (g_host != nullptr) throw std::runtime_error("one OpenFX host per process");
  auto number = library_.Find<int (*)()>("OfxGetNumberOfPlugins");
  auto get = library_.Find<OfxPlugin* (*)(int)>("OfxGetPlugin");
  if (number == nullptr || get == nullptr) {
    throw std::runtime_error(binary_path + ": not an OpenFX plug-in");
  }
  number_ = number();
  plugin_ = number_ > 0 ? get(0) : nullptr;
  if (plugin_ == nullptr) throw std::runtime_error(binary_path + ": no plug-in 0");
  g_host = this;
  host_props_.SetString(kOfxPropType, {kOfxTypeImageEffectHost});
  host_props_.SetString(kOfxPropName, {"tavix.ofx_host_sim"});
  host_props_.SetString(kOfxPropLabel, {"QV Tavix OpenFX host simulation"});
  host_props_.SetString(kOfxImageEffectPropSupportedContexts,
                        {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
  host_props_.SetString(kOfxImageEffectPropSupportedPixelDepths,
                        {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat});
  host_props_.SetInt(kOfxImageEffectPropSupportsTiles, {1});
  host_props_.SetInt(kOfxImageEffectPropSupportsMultiResolution, {1});
  host_.host = host_props_.handle();
  host_.fetchSuite = FetchSuite;
  plugin_->setHost(&host_);
  descriptor_.props.SetString(kOfxPropType, {kOfxTypeImageEffect});
  context_descriptor_.props.SetString(kOfxPropType, {kOfxTypeImageEffect});
}

Host::~Host() {
  g_host = nullptr;
}

Host& Host::Current() {
  return *g_host;
}

void Host::FailCall(long n) {
  calls_ = 0;
  failed_ = false;
  fail_at_ = n;
}

bool Host::Fail() {
  const long call = ++calls_;
  if (call != fail_at_.load()) return false;
  failed_ = true;
  return true;
}

OfxStatus Host::Action(const char* action, Effect* effect, PropertySet* in_args,
                       PropertySet* out_args) {
  return plugin_->mainEntry(action, effect, in_args ? in_args->handle() : nullptr,
                            out_args ? out_args->handle() : nullptr);
}

OfxStatus Host::Load() {
  return Action(kOfxActionLoad, nullptr);
}
OfxStatus Host::Unload() {
  return Action(kOfxActionUnload, nullptr);
}
OfxStatus Host::Describe() {
  return Action(kOfxActionDescribe, &descriptor_);
}

OfxStatus Host::DescribeInContext(const char* context) {
  context_descriptor_ = Effect{};
  context_descriptor_.props = descriptor_.props;
  context_descriptor_.props.SetString(kOfxImageEffectPropContext, {context});
  PropertySet in;
  in.SetString(kOfxImageEffectPropContext, {context});
  return Action(kOfxImageEffectActionDescribeInContext, &context_descriptor_, &in);
}

std::unique_ptr<Effect> Host::NewInstance(const char* context) {
  auto instance = std::make_unique<Effect>();
  instance->props = context_descriptor_.props;
  instance->props.SetString(kOfxPropType, {kOfxTypeImageEffectInstance});
  instance->props.SetString(kOfxImageEffectPropContext, {context});
  for (const auto& p : context_descriptor_.params.params) {
    auto copy = std::make_unique<Param>(*p);
    const Property* d = nullptr;
    const auto it = copy->props.values.find(kOfxParamPropDefault);
    if (it != copy->props.values.end()) d = &it->second;
    if (copy->type == kOfxParamTypeChoice) {
      copy->value = {d && !d->ints.empty() ? static_cast<double>(d->ints[0]) : 0.0};
    } else if (copy->type == kOfxParamTypeRGB) {
      copy->value = d && d->doubles.size() == 3 ? d->doubles : std::vector<double>{0, 0, 0};
    } else if (copy->type == kOfxParamTypeDouble) {
      copy->value = {d && !d->doubles.empty() ? d->doubles[0] : 0.0};
    }
    instance->params.params.push_back(std::move(copy));
  }
  for (const auto& c : context_descriptor_.clips) {
    auto copy = std::make_unique<Clip>(*c);
    copy->frame = nullptr;
    copy->props.SetString(kOfxImageEffectPropPreMultiplication, {kOfxImageUnPreMultiplied});
    instance->clips.push_back(std::move(copy));
  }
  return instance;
}

OfxStatus Host::CreateInstance(Effect& instance) {
  return Action(kOfxActionCreateInstance, &instance);
}
OfxStatus Host::DestroyInstance(Effect& instance) {
  return Action(kOfxActionDestroyInstance, &instance);
}

OfxStatus Host::InstanceChanged(Effect& instance, const std::string& param, OfxTime time) {
  PropertySet in;
  in.SetString(kOfxPropType, {kOfxTypeParameter});
  in.SetString(kOfxPropName, {param});
  in.SetString(kOfxPropChangeReason, {kOfxChangeUserEdited});
  in.SetDouble(kOfxPropTime, {time});
  in.SetDouble(kOfxImageEffectPropRenderScale, {1.0, 1.0});
  return Action(kOfxActionInstanceChanged, &instance, &in);
}

OfxStatus Host::Render(Effect& instance, OfxRectI window, double scale, OfxTime time) {
  PropertySet in;
  in.SetDouble(kOfxPropTime, {time});
  in.SetInt(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2});
  in.SetDouble(kOfxImageEffectPropRenderScale, {scale, scale});
  return Action(kOfxImageEffectActionRender, &instance, &in);
}

OfxStatus Host::ClipPreferences(Effect& instance, PropertySet& out) {
  return Action(kOfxImageEffectActionGetClipPreferences, &instance, nullptr, &out);
}

}  // namespace tavix::ofx_sim
