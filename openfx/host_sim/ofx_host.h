// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// A small OpenFX host for the tests and the Windows check: it loads an OpenFX plug-in binary
// through its two exported functions, serves the property, parameter, image effect, memory,
// multi-thread and message suites, and holds the descriptors, instances, clips and images the
// plug-in works on. One host exists per process, since suites are plain C functions.
//
// Every call into a suite counts; `FailCall(n)` makes the n-th call from then on fail once
// (a null suite for fetchSuite), for the fault sweep. Images handed out and not yet released
// are counted too.
//
// Property sets know which object they belong to (property_sets.h), and the property suite
// refuses what that object does not allow, recording each refusal. A minimal host offers only
// what the standard requires: no multi-thread suite, none of the properties a host may leave
// out, and no undo blocks (paramEditBegin and paramEditEnd unsupported).
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "platform/plugin_library.h"

namespace tavix::openfx::host_sim {

struct Property {
  std::vector<std::string> strings;
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<void*> pointers;
};

class PropertySet {
 public:
  PropertySet() = default;
  explicit PropertySet(std::string_view set_kind) : kind(set_kind) {}

  OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  static PropertySet* From(OfxPropertySetHandle h) { return reinterpret_cast<PropertySet*>(h); }

  // The standard's name of the set (sets::k...); empty for the arguments of an action, which
  // take anything.
  std::string_view kind;
  std::map<std::string, Property, std::less<>> values;

  // For the host's own code and the tests, which may write any property the set has (a minimal
  // host leaves the optional ones out); a property the set lacks is a fault of the simulation
  // (std::logic_error). Missing values read as empty, 0 or null.
  void SetString(const std::string& name, std::vector<std::string> v) {
    if (Holds(name)) values[name].strings = v;
  }
  void SetInt(const std::string& name, std::vector<int> v) {
    if (Holds(name)) values[name].ints = v;
  }
  void SetDouble(const std::string& name, std::vector<double> v) {
    if (Holds(name)) values[name].doubles = v;
  }
  void SetPointer(const std::string& name, void* v) {
    if (Holds(name)) values[name].pointers = {v};
  }
  std::string String(const std::string& name, std::size_t i = 0) const;
  int Int(const std::string& name, std::size_t i = 0) const;
  double Double(const std::string& name, std::size_t i = 0) const;
  bool Has(const std::string& name) const { return values.count(name) != 0; }

 private:
  bool Holds(const std::string& name) const;
};

struct Param {
  std::string type;
  std::string name;
  PropertySet props;
  std::vector<double> value;  // one value, or red, green, blue; a choice holds its index
};

struct ParamSet {
  PropertySet props;
  std::vector<std::unique_ptr<Param>> params;  // in the order defined
  Param* Find(const std::string& name) const;
};

// Pixels the host owns. `data` addresses pixel (bounds.x1, bounds.y1); rows follow at
// `row_bytes`, which is negative when they run downwards in memory.
struct Frame {
  std::string depth;       // kOfxBitDepth...
  std::string components;  // kOfxImageComponent...
  std::string premultiplication = kOfxImageUnPreMultiplied;
  OfxRectI bounds{};
  std::ptrdiff_t row_bytes = 0;
  std::vector<unsigned char> storage;
  unsigned char* data = nullptr;

  // A frame of the bounds, each row padded by `pad` bytes, rows downwards in memory when
  // `downwards`; filled with `fill`.
  static Frame Make(const std::string& depth, const std::string& components, OfxRectI bounds,
                    std::size_t pad, bool downwards, unsigned char fill = 0);
  std::size_t BytesPerPixel() const;
  unsigned char* At(int x, int y) {
    return data + (y - bounds.y1) * row_bytes +
           (x - bounds.x1) * static_cast<std::ptrdiff_t>(BytesPerPixel());
  }
};

struct Clip {
  std::string name;
  PropertySet props;
  Frame* frame = nullptr;  // what clipGetImage hands out
};

struct Effect {
  PropertySet props;
  ParamSet params;
  std::vector<std::unique_ptr<Clip>> clips;
  Clip* FindClip(const std::string& name) const;
};

class Host {
 public:
  // Loads the binary and calls setHost; throws std::runtime_error when it cannot be loaded or
  // lacks the two functions.
  explicit Host(const std::string& binary_path, bool minimal = false);
  ~Host();

  OfxPlugin& plugin() { return *plugin_; }
  int number_of_plugins() const { return number_; }

  // One action; the effect may be null.
  OfxStatus Action(const char* action, Effect* effect, PropertySet* in_args = nullptr,
                   PropertySet* out_args = nullptr);

  // load, describe, describe in `context`; then instances of that descriptor.
  OfxStatus Load();
  OfxStatus Describe();
  OfxStatus DescribeInContext(const char* context);
  // A new instance: parameters and clips copied from the descriptor, values at their defaults.
  std::unique_ptr<Effect> NewInstance(const char* context);
  OfxStatus CreateInstance(Effect& instance);
  OfxStatus DestroyInstance(Effect& instance);
  OfxStatus Unload();
  OfxStatus InstanceChanged(Effect& instance, const std::string& param, OfxTime time = 0.0);
  OfxStatus Render(Effect& instance, OfxRectI window, double scale = 1.0, OfxTime time = 0.0);
  // The clip preferences the plug-in asks for, in `out`.
  OfxStatus ClipPreferences(Effect& instance, PropertySet& out);

  Effect& descriptor() { return descriptor_; }
  Effect& context_descriptor() { return context_descriptor_; }

  // Fault injection and accounting.
  void FailCall(long n);  // the n-th suite call from now fails; 0 for none
  long calls() const { return calls_.load(); }
  bool failed() const { return failed_.load(); }
  long outstanding_images() const { return images_.load(); }
  long outstanding_memory() const { return memory_.load(); }
  std::set<std::string> missing_suites;  // fetchSuite answers null for these
  unsigned int threads = 4;              // the multi-thread suite's CPUs
  bool edit_blocks = true;               // paramEditBegin and paramEditEnd supported

  // The plug-in's calls that the host refused as a real host would (see property_suite.cpp).
  std::vector<std::string> refusals() const;
  bool minimal() const { return minimal_; }
  const OfxHost& ofx_host() const { return host_; }
  // The property that the call FailCall made fail was writing, if it was a property write.
  std::string failed_property() const;

  // For the suites.
  bool Fail(const char* written_property = nullptr);
  void Refuse(std::string what);
  static Host& Current();
  std::atomic<long> images_{0};
  std::atomic<long> memory_{0};

 private:
  platform::PluginLibrary library_;
  bool minimal_ = false;
  mutable std::mutex mutex_;  // guards refusals_ and failed_property_
  std::vector<std::string> refusals_;
  std::string failed_property_;
  OfxPlugin* plugin_ = nullptr;
  int number_ = 0;
  PropertySet host_props_;
  OfxHost host_{};
  Effect descriptor_;
  Effect context_descriptor_;
  std::atomic<long> calls_{0};
  std::atomic<long> fail_at_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace tavix::openfx::host_sim
