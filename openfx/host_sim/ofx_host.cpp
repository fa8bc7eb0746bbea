// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "openfx/host_sim/ofx_host.h"

#include <stdexcept>

#include "openfx/host_sim/property_sets.h"
#include "openfx/host_sim/suites.h"

namespace tavix::openfx::host_sim {
namespace {

// Loads a plug-in binary and plays the host towards it: it sends actions through the main entry
// and answers suite requests through FetchSuite. The one live Host is kept in g_host, where the
// suite functions find it through Host::Current. Calls follow an order: Load, Describe,
// DescribeInContext, then NewInstance to build an instance from the context's descriptor and
// CreateInstance to tell the plug-in about it. Fail counts the plug-in's calls and can make a
// chosen one fail.
Host* g_host = nullptr;

const void* FetchSuite(OfxPropertySetHandle, const char* name, int version) {
  Host& host = Host::Current();
  // Fail stands first so that every fetch is counted. The null check must come before the lookup
  // in missing_suites, which needs a real string.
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

bool PropertySet::Holds(const std::string& name) const {
  // A set without a kind takes any property.
  if (kind.empty()) return true;
  const PropertyRule* rule = FindRule(kind, name);
  if (rule == nullptr) {
    throw std::logic_error("the simulation sets " + name + ", which " + std::string(kind) +
                           " does not have");
  }
  // A minimal host lacks the optional properties. Before a host is registered, none is treated as
  // missing.
  return !(rule->optional && g_host != nullptr && g_host->minimal());
}

// A missing name or an index past the end reads as empty, not as an error. The numeric readers
// below do the same with zero, and none converts between types: a value held in ints is not seen
// by Double.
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

// The set keeps ownership of the result; null means no parameter has that name.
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

// RGB has three channels, anything else counts as four. RGB at short depth gives 3 * 2 = 6 bytes,
// and RGBA at float depth 4 * 4 = 16.
std::size_t Frame::BytesPerPixel() const {
  const std::size_t channels = components == kOfxImageComponentRGB ? 3 : 4;
  const std::size_t bytes = depth == kOfxBitDepthByte ? 1 : depth == kOfxBitDepthShort ? 2 : 4;
  return channels * bytes;
}

// Bounds 4 wide and 3 high, four channels of one byte and a pad of 8 give a stride of 4 * 4 + 8 =
// 24 bytes.
Frame Frame::Make(const std::string& depth, const std::string& components, OfxRectI bounds,
                  std::size_t pad, bool downwards, unsigned char fill) {
  Frame f;
  f.depth = depth;
  f.components = components;
  f.bounds = bounds;
  const std::size_t width = static_cast<std::size_t>(bounds.x2 - bounds.x1);
  const std::size_t height = static_cast<std::size_t>(bounds.y2 - bounds.y1);
  const std::size_t stride = width * f.BytesPerPixel() + pad;
  // The extra byte keeps the storage non-empty, so data has an address even when the bounds are
  // empty.
  f.storage.assign(stride * height + 1, fill);
  f.row_bytes =
      downwards ? -static_cast<std::ptrdiff_t>(stride) : static_cast<std::ptrdiff_t>(stride);
  // Downwards, row 0 is the last in storage and each next row lies one stride lower. In the
  // example above data starts at 24 * 2 = 48 and row_bytes is -24. The height check keeps height -
  // 1 from wrapping at zero.
  f.data = f.storage.data() + (downwards && height > 0 ? stride * (height - 1) : 0);
  return f;
}

Host::Host(const std::string& binary_path, bool minimal)
    : library_(binary_path), minimal_(minimal) {
  if (g_host != nullptr) throw std::runtime_error("one OpenFX host per process");
  auto number = library_.Find<int (*)()>("OfxGetNumberOfPlugins");
  auto get = library_.Find<OfxPlugin* (*)(int)>("OfxGetPlugin");
  if (number == nullptr || get == nullptr) {
    throw std::runtime_error(binary_path + ": not an OpenFX plug-in");
  }
  number_ = number();
  plugin_ = number_ > 0 ? get(0) : nullptr;
  if (plugin_ == nullptr) throw std::runtime_error(binary_path + ": no plug-in 0");
  // Registered only once the binary has proved usable, so the failures above leave no host behind.
  // It must precede the property writes and setHost, since Holds and FetchSuite look at g_host.
  g_host = this;
  if (minimal_) {
    missing_suites.insert(kOfxMultiThreadSuite);
    edit_blocks = false;
  }
  host_props_.kind = sets::kHost;
  descriptor_.props.kind = sets::kEffectDescriptor;
  host_props_.SetString(kOfxPropType, {kOfxTypeImageEffectHost});
  host_props_.SetString(kOfxPropName, {"tavix.ofx_host_sim"});
  host_props_.SetString(kOfxPropLabel, {"QV Tavix OpenFX host simulation"});
  host_props_.SetString(kOfxImageEffectPropSupportedContexts,
                        {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
  host_props_.SetInt(kOfxImageEffectPropSupportsTiles, {1});
  host_props_.SetInt(kOfxImageEffectPropSupportsMultiResolution, {1});
  host_.host = host_props_.handle();
  host_.fetchSuite = FetchSuite;
  // The plug-in receives the address of a member, so host_ is filled first and is valid only while
  // this Host lives.
  plugin_->setHost(&host_);
  descriptor_.props.SetString(kOfxPropType, {kOfxTypeImageEffect});
  context_descriptor_.props.kind = sets::kEffectDescriptor;
  context_descriptor_.props.SetString(kOfxPropType, {kOfxTypeImageEffect});
  descriptor_.params.props.kind = sets::kParameterSet;
}

// Frees the place for another Host. No unload action is sent here; that is the caller's to do
// through Unload.
Host::~Host() {
  g_host = nullptr;
}

// Valid only while a Host exists, since the pointer is not checked.
Host& Host::Current() {
  return *g_host;
}

// Counting restarts at zero, so n = 1 means the next counted call. With n = 0 no call fails, as
// the first is already number 1.
void Host::FailCall(long n) {
  calls_ = 0;
  failed_ = false;
  fail_at_ = n;
}

bool Host::Fail(const char* written_property) {
  const long call = ++calls_;
  // Only the exact number matches: after FailCall(3), calls 1 and 2 pass, 3 fails and 4 passes
  // again.
  if (call != fail_at_.load()) return false;
  failed_ = true;
  std::lock_guard lock(mutex_);
  // Kept so that a caller can tell which property write was failed; it is empty for other calls.
  failed_property_ = written_property ? written_property : "";
  return true;
}

std::string Host::failed_property() const {
  std::lock_guard lock(mutex_);
  return failed_property_;
}

void Host::Refuse(std::string what) {
  std::lock_guard lock(mutex_);
  refusals_.push_back(std::move(what));
}

std::vector<std::string> Host::refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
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
  // Starting afresh drops the parameters and clips of an earlier context. The properties come from
  // the general descriptor, so Describe has to run first.
  context_descriptor_ = Effect{};
  context_descriptor_.props = descriptor_.props;
  context_descriptor_.params.props.kind = sets::kParameterSet;
  PropertySet in;
  in.SetString(kOfxImageEffectPropContext, {context});
  return Action(kOfxImageEffectActionDescribeInContext, &context_descriptor_, &in);
}

// Copies what DescribeInContext collected, so without that call the instance has no parameters or
// clips. The plug-in does not hear of the instance until CreateInstance.
std::unique_ptr<Effect> Host::NewInstance(const char* context) {
  auto instance = std::make_unique<Effect>();
  instance->props.kind = sets::kEffectInstance;
  instance->params.props.kind = sets::kParameterSet;
  instance->props.SetString(kOfxPropType, {kOfxTypeImageEffectInstance});
  instance->props.SetString(kOfxImageEffectPropContext, {context});
  for (const auto& p : context_descriptor_.params.params) {
    auto copy = std::make_unique<Param>(*p);
    const Property* d = nullptr;
    const auto it = copy->props.values.find(kOfxParamPropDefault);
    if (it != copy->props.values.end()) d = &it->second;
    // The described default becomes the current value: a choice takes its first int, a double its
    // first double, and RGB needs exactly three doubles or turns black. Other types keep the value
    // copied from the descriptor.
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
    // The caller attaches a frame afterwards; until then the clip hands out no image.
    copy->frame = nullptr;
    copy->props.kind = sets::kClipInstance;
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

// One scale serves both axes. The arguments live on this stack frame, so their handle is good only
// during the action.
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

}  // namespace tavix::openfx::host_sim
