// The host itself: records, suites, callbacks, iteration, faults and accounting.
//
// The plug-in reaches the host in two ways. Calls that carry effect_ref (the interact and
// smart-render callbacks, PF_UpdateParamUI, AEGP_GetNewEffectForEffect, iterate through in_data)
// find their call through it: effect_ref points at the CallContext of the command being run.
// Calls that carry no such reference (AcquireSuite, ReleaseSuite, PF_GetPixelFormat and the AEGP
// calls on effect and stream references) find it through a thread-local pointer, set for the
// length of each EffectMain call on the thread that makes it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "plugin_library.h"
#include "test_host.h"

namespace tavix::test_host {
namespace {

using EffectMainFn = PF_Err (*)(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*,
                                void*);
using PluginDataEntryFn = A_Err (*)(PF_PluginDataPtr, PF_PluginDataCB2, SPBasicSuite*, const char*,
                                    const char*);

constexpr std::uint32_t kCallMagic = 0x43485654u;
constexpr std::uint32_t kRefMagic = 0x52485654u;
constexpr SPErr kSuiteNotFound = 0x53214664;  // the bytes 'S!Fd'
constexpr PF_SpecVersion kHostSpecVersion{13, 29};
constexpr A_long kHostApplicationId = 0x46585443;  // the bytes 'FXTC'
constexpr A_long kChannelMaskArgb = 0xF;

struct Frame;

// One EffectMain call (or one pre-render/render pair); effect_ref points here.
struct CallContext {
  std::uint32_t magic = kCallMagic;
  Host::State* state = nullptr;
  PF_Cmd cmd = 0;
  Frame* frame = nullptr;
};

// The layer and worlds of one smart-rendered frame.
struct Frame {
  const Image* layer = nullptr;  // at the current downsampling
  A_long full_width = 0, full_height = 0;
  int input_row_padding = 0;
  std::map<A_long, PF_LRect> granted;               // checkout id -> rectangle granted
  std::set<A_long> refused;                         // checkout ids whose pre-render checkout failed
  std::map<A_long, std::unique_ptr<Image>> inputs;  // checkout id -> input world of its own
  std::map<A_long, PF_EffectWorld> input_views;     // checkout id -> world over the layer
  Image* output = nullptr;
  std::vector<LayerCheckout> checkouts;
};

// An AEGP effect or stream reference handed out by the host.
struct AegpRef {
  std::uint32_t magic = kRefMagic;
  bool stream = false;
  int index = 0;
  bool disposed = false;
};

thread_local CallContext* t_call = nullptr;

// Sets t_call for one EffectMain call and restores the previous one afterwards.
class CurrentCall {
 public:
  explicit CurrentCall(CallContext* call) : previous_(t_call) { t_call = call; }
  ~CurrentCall() { t_call = previous_; }
  CurrentCall(const CurrentCall&) = delete;
  CurrentCall& operator=(const CurrentCall&) = delete;

 private:
  CallContext* previous_;
};

std::string SuiteKey(const char* name, int version) {
  return std::string(name) + "/" + std::to_string(version);
}

PF_LRect Intersect(const PF_LRect& a, const PF_LRect& b) {
  PF_LRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// The host's size of a layer side at a downsampling factor; a zero denominator counts as 1.
int DownsampledExtent(int extent, PF_RationalScale scale) {
  if (extent <= 0) return 0;
  const double num = scale.num > 0 ? scale.num : 1;
  const double den = scale.den > 0 ? scale.den : 1;
  const double v = std::floor(extent * num / den + 0.5);
  return v < 1.0 ? 1 : static_cast<int>(std::min(v, 1.0e6));
}

// Nearest-sample downsampling of the full-resolution layer; nothing when the layer is already at
// that size (the caller then uses the layer itself rather than a copy).
std::optional<Image> Downsample(const Image& full, PF_RationalScale sx, PF_RationalScale sy) {
  const int w = DownsampledExtent(full.width(), sx);
  const int h = DownsampledExtent(full.height(), sy);
  if (w == full.width() && h == full.height()) return std::nullopt;
  Image out(full.depth(), w, h);
  const long long nx = sx.num > 0 ? sx.num : 1, dx = sx.den > 0 ? sx.den : 1;
  const long long ny = sy.num > 0 ? sy.num : 1, dy = sy.den > 0 ? sy.den : 1;
  for (int y = 0; y < h; ++y) {
    const int fy = static_cast<int>(std::min<long long>(full.height() - 1, y * dy / ny));
    for (int x = 0; x < w; ++x) {
      const int fx = static_cast<int>(std::min<long long>(full.width() - 1, x * dx / nx));
      std::memcpy(out.Address(x, y), full.Address(fx, fy),
                  static_cast<std::size_t>(full.pixel_size()));
    }
  }
  return out;
}

A_short BitDepth(Depth depth) {
  switch (depth) {
    case Depth::k8:
      return 8;
    case Depth::k16:
      return 16;
    case Depth::kFloat:
      return 32;
  }
  return 8;
}

std::optional<Depth> DepthOfFormat(A_long format) {
  switch (format) {
    case PF_PixelFormat_ARGB32:
      return Depth::k8;
    case PF_PixelFormat_ARGB64:
      return Depth::k16;
    case PF_PixelFormat_ARGB128:
      return Depth::kFloat;
    default:
      return std::nullopt;
  }
}

const char* DepthName(Depth depth) {
  switch (depth) {
    case Depth::k8:
      return "8-bit";
    case Depth::k16:
      return "16-bit";
    case Depth::kFloat:
      return "float";
  }
  return "?";
}

}  // namespace

struct Host::State {
  struct Fault {
    Callback callback;
    int index;
    PF_Err code;
    bool no_reference;
  };

  HostOptions options;
  std::unique_ptr<PluginLibrary> library;
  EffectMainFn effect_main = nullptr;
  Registration registration;

  mutable std::mutex mu;           // guards everything below
  std::deque<StoredParam> params;  // a deque keeps each element (and its names) in place
  PF_InData last_in{};
  PF_OutData last_out{};

  // Records.
  std::map<int, PF_ChangeFlags> change_flags;
  std::map<int, PF_ParamDef> ui_updates;
  std::map<int, int> ui_counts;
  std::map<int, bool> hidden;
  std::vector<ParamCheckout> param_checkouts;
  std::vector<LayerCheckout> layer_checkouts;
  std::map<Depth, int> iterate_calls;
  long long pixel_calls = 0;
  std::map<std::string, int> suite_acquisitions;
  int pre_render_deletions = 0;

  // Faults.
  std::set<std::string> removed_suites;
  std::vector<Fault> faults;
  std::optional<PF_PixelFormat> reported_format;

  // Accounting.
  std::map<std::string, int> suites_held;
  std::multimap<const PF_ParamDef*, int> params_held;
  std::map<A_long, int> layers_held;
  std::vector<std::unique_ptr<AegpRef>> refs;
  std::vector<std::string> misuse;

  // Callers hold `mu`.
  void Misuse(std::string what) { misuse.push_back(std::move(what)); }
  std::optional<Fault> FindFault(Callback callback, int index) const {
    for (const Fault& f : faults) {
      if (f.callback == callback && (f.index == kAnyIndex || f.index == index)) return f;
    }
    return std::nullopt;
  }
  AegpRef* FindRef(const void* handle, bool stream) {
    for (auto& r : refs) {
      if (r.get() == handle && r->stream == stream) return r.get();
    }
    return nullptr;
  }
  int ParamCount() const { return static_cast<int>(params.size()); }
};

namespace {

using State = Host::State;

CallContext* CallOf(PF_ProgPtr effect_ref) {
  auto* call = reinterpret_cast<CallContext*>(effect_ref);
  return (call != nullptr && call->magic == kCallMagic) ? call : nullptr;
}

// Runs a callback body; nothing may unwind into the plug-in's C frames.
template <typename F>
PF_Err Guarded(State* state, const char* what, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    if (state != nullptr) {
      try {
        std::lock_guard lock(state->mu);
        state->Misuse(std::string("host callback ") + what + " failed with an exception");
      } catch (...) {
      }
    }
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
  }
}

// ---- PICA basic suite -------------------------------------------------------------------------

// A suite slot the effect has no business calling.
void UnusedSlot() {
  if (t_call != nullptr) {
    try {
      std::lock_guard lock(t_call->state->mu);
      t_call->state->Misuse("an unimplemented suite function was called");
    } catch (...) {
    }
  }
}

int AnsiSprintf(A_char* buffer, const A_char* format, ...) {
  if (buffer == nullptr || format == nullptr) return -1;
  std::va_list args;
  va_start(args, format);
  // The only buffer the effect formats into is PF_OutData::return_msg (256 bytes).
  const int n = std::vsnprintf(buffer, 256, format, args);
  va_end(args);
  return n;
}

PF_Err UpdateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "PF_UpdateParamUI", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    if (def == nullptr) {
      s.Misuse("PF_UpdateParamUI without a definition");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= s.ParamCount()) {
      s.Misuse("PF_UpdateParamUI of index " + std::to_string(index));
      return PF_Err_INVALID_INDEX;
    }
    if (auto f = s.FindFault(Callback::kUpdateParamUI, index)) return f->code;
    s.ui_updates[index] = *def;
    ++s.ui_counts[index];
    s.params[static_cast<std::size_t>(index)].def.ui_flags = def->ui_flags;
    return PF_Err_NONE;
  });
}

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
  CallContext* call = t_call;
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "PF_GetPixelFormat", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    if (world == nullptr || format == nullptr) {
      s.Misuse("PF_GetPixelFormat without a world or a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (auto f = s.FindFault(Callback::kGetPixelFormat, kAnyIndex)) return f->code;
    if (s.reported_format) {
      *format = *s.reported_format;
      return PF_Err_NONE;
    }
    if (!DepthOfFormat(world->reserved_long3)) {
      s.Misuse("PF_GetPixelFormat of a world the host did not make");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *format = world->reserved_long3;
    return PF_Err_NONE;
  });
}

// Runs `fn` once per pixel of `area` (default: the whole of dst), rows spread over the host's
// threads. `in` is src's pixel at the same (x, y), or a transparent pixel where src has none.
template <typename P, typename Fn>
PF_Err Iterate(Depth depth, PF_InData* in_data, PF_EffectWorld* src, const PF_Rect* area,
               void* refcon, Fn fn, PF_EffectWorld* dst) noexcept {
  CallContext* call = in_data != nullptr ? CallOf(in_data->effect_ref) : nullptr;
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "iterate", [&]() -> PF_Err {
    {
      std::lock_guard lock(s.mu);
      ++s.iterate_calls[depth];
      const std::string name = std::string(DepthName(depth)) + " iterate";
      if (fn == nullptr || dst == nullptr) {
        s.Misuse(name + " without a pixel function or an output world");
        return PF_Err_BAD_CALLBACK_PARAM;
      }
      if (dst->data == nullptr && dst->width > 0 && dst->height > 0) {
        s.Misuse(name + " over an output world without pixels");
        return PF_Err_BAD_CALLBACK_PARAM;
      }
      for (const PF_EffectWorld* w :
           {static_cast<const PF_EffectWorld*>(dst), static_cast<const PF_EffectWorld*>(src)}) {
        if (w == nullptr || w->data == nullptr) continue;
        const auto world_depth = DepthOfFormat(w->reserved_long3);
        if (world_depth && *world_depth != depth) {
          s.Misuse(name + " over a " + DepthName(*world_depth) + " world");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
      }
    }
    PF_Rect rect{0, 0, dst->width, dst->height};
    if (area != nullptr) rect = Intersect(*area, rect);
    const int rows = rect.bottom - rect.top;
    const int threads = std::max(1, std::min(s.options.threads, std::max(rows, 1)));
    const bool have_src = src != nullptr && src->data != nullptr;

    std::atomic<PF_Err> first_error{PF_Err_NONE};
    std::atomic<long long> calls{0};
    auto work = [&](int t) {
      long long n = 0;
      for (A_long y = rect.top + t; y < rect.bottom; y += threads) {
        if (first_error.load(std::memory_order_relaxed) != PF_Err_NONE) break;
        char* drow =
            reinterpret_cast<char*>(dst->data) + static_cast<std::ptrdiff_t>(y) * dst->rowbytes;
        const bool src_row = have_src && y >= 0 && y < src->height;
        char* srow = src_row ? reinterpret_cast<char*>(src->data) +
                                   static_cast<std::ptrdiff_t>(y) * src->rowbytes
                             : nullptr;
        for (A_long x = rect.left; x < rect.right; ++x) {
          P none{};
          P* in = (src_row && x >= 0 && x < src->width)
                      ? reinterpret_cast<P*>(srow + static_cast<std::ptrdiff_t>(x) * sizeof(P))
                      : &none;
          P* out = reinterpret_cast<P*>(drow + static_cast<std::ptrdiff_t>(x) * sizeof(P));
          const PF_Err err = fn(refcon, x, y, in, out);
          ++n;
          if (err != PF_Err_NONE) {
            PF_Err expected = PF_Err_NONE;
            first_error.compare_exchange_strong(expected, err);
            break;
          }
        }
      }
      calls += n;
    };
    std::vector<std::thread> pool;
    int started = 1;
    for (; started < threads; ++started) {
      try {
        pool.emplace_back(work, started);
      } catch (...) {
        break;  // no more threads: the rest runs here
      }
    }
    for (int t = started; t < threads; ++t) work(t);
    work(0);
    for (std::thread& th : pool) th.join();

    std::lock_guard lock(s.mu);
    s.pixel_calls += calls.load();
    return first_error.load();
  });
}

PF_Err Iterate8(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                void* refcon, PF_IteratePixel8Func fn, PF_EffectWorld* dst) {
  return Iterate<PF_Pixel8>(Depth::k8, in_data, src, area, refcon, fn, dst);
}
PF_Err Iterate16(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                 void* refcon, PF_IteratePixel16Func fn, PF_EffectWorld* dst) {
  return Iterate<PF_Pixel16>(Depth::k16, in_data, src, area, refcon, fn, dst);
}
PF_Err IterateFloat(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst) {
  return Iterate<PF_PixelFloat>(Depth::kFloat, in_data, src, area, refcon, fn, dst);
}

// ---- AEGP suites --------------------------------------------------------------------------------

A_Err GetNewEffectForEffect(AEGP_PluginID, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) {
    if (t_call != nullptr) {
      std::lock_guard lock(t_call->state->mu);
      t_call->state->Misuse("AEGP_GetNewEffectForEffect with an unknown effect_ref");
    }
    return PF_Err_BAD_CALLBACK_PARAM;
  }
  State& s = *call->state;
  return Guarded(&s, "AEGP_GetNewEffectForEffect", [&]() -> A_Err {
    std::lock_guard lock(s.mu);
    if (effect == nullptr) {
      s.Misuse("AEGP_GetNewEffectForEffect without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *effect = nullptr;
    if (auto f = s.FindFault(Callback::kGetNewEffectForEffect, kAnyIndex)) {
      return f->no_reference ? A_Err{0} : f->code;
    }
    s.refs.push_back(std::make_unique<AegpRef>());
    *effect = reinterpret_cast<AEGP_EffectRefH>(s.refs.back().get());
    return A_Err{0};
  });
}

A_Err GetNewEffectStreamByIndex(AEGP_PluginID, AEGP_EffectRefH effect, PF_ParamIndex index,
                                AEGP_StreamRefH* stream) {
  if (t_call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *t_call->state;
  return Guarded(&s, "AEGP_GetNewEffectStreamByIndex", [&]() -> A_Err {
    std::lock_guard lock(s.mu);
    if (stream == nullptr) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *stream = nullptr;
    AegpRef* ref = s.FindRef(effect, false);
    if (ref == nullptr || ref->disposed) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex on an unknown or disposed effect");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= s.ParamCount()) {
      s.Misuse("AEGP_GetNewEffectStreamByIndex of index " + std::to_string(index));
      return PF_Err_INVALID_INDEX;
    }
    if (auto f = s.FindFault(Callback::kGetNewEffectStream, index)) {
      return f->no_reference ? A_Err{0} : f->code;
    }
    auto r = std::make_unique<AegpRef>();
    r->stream = true;
    r->index = index;
    s.refs.push_back(std::move(r));
    *stream = reinterpret_cast<AEGP_StreamRefH>(s.refs.back().get());
    return A_Err{0};
  });
}

A_Err DisposeRef(const void* handle, bool stream, const char* what) {
  if (t_call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *t_call->state;
  return Guarded(&s, what, [&]() -> A_Err {
    std::lock_guard lock(s.mu);
    AegpRef* ref = s.FindRef(handle, stream);
    if (ref == nullptr || ref->disposed) {
      s.Misuse(std::string(what) + " of an unknown or already disposed reference");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    ref->disposed = true;
    return A_Err{0};
  });
}

A_Err DisposeStream(AEGP_StreamRefH stream) {
  return DisposeRef(stream, true, "AEGP_DisposeStream");
}
A_Err DisposeEffect(AEGP_EffectRefH effect) {
  return DisposeRef(effect, false, "AEGP_DisposeEffect");
}

A_Err SetDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean,
                           A_Boolean set) {
  if (t_call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *t_call->state;
  return Guarded(&s, "AEGP_SetDynamicStreamFlag", [&]() -> A_Err {
    std::lock_guard lock(s.mu);
    AegpRef* ref = s.FindRef(stream, true);
    if (ref == nullptr || ref->disposed) {
      s.Misuse("AEGP_SetDynamicStreamFlag on an unknown or disposed stream");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (auto f = s.FindFault(Callback::kSetDynamicStreamFlag, ref->index)) return f->code;
    if (flag == AEGP_DynStreamFlag_HIDDEN) s.hidden[ref->index] = set != 0;
    return A_Err{0};
  });
}

// ---- Suite records ------------------------------------------------------------------------------

template <typename Suite>
Suite WithUnusedSlots() {
  // Every slot starts as UnusedSlot; the used ones are overwritten by the caller.
  Suite suite;
  constexpr std::size_t n = sizeof(Suite) / sizeof(PF_UnusedSuiteSlot);
  static_assert(sizeof(Suite) == n * sizeof(PF_UnusedSuiteSlot));
  PF_UnusedSuiteSlot slots[n];
  for (auto& slot : slots) slot = &UnusedSlot;
  std::memcpy(static_cast<void*>(&suite), slots, sizeof suite);
  return suite;
}

struct Suites {
  PF_ANSICallbacksSuite1 ansi = WithUnusedSlots<PF_ANSICallbacksSuite1>();
  PF_ParamUtilsSuite3 param_utils{};
  PF_Iterate8Suite2 iterate8{};
  PF_iterate16Suite2 iterate16{};
  PF_iterateFloatSuite1 iterate_float{};
  PF_WorldSuite2 world = WithUnusedSlots<PF_WorldSuite2>();
  AEGP_PFInterfaceSuite1 pf_interface = WithUnusedSlots<AEGP_PFInterfaceSuite1>();
  AEGP_StreamSuite11 stream = WithUnusedSlots<AEGP_StreamSuite11>();
  AEGP_DynamicStreamSuite5 dynamic_stream = WithUnusedSlots<AEGP_DynamicStreamSuite5>();
  AEGP_EffectSuite5 effect = WithUnusedSlots<AEGP_EffectSuite5>();

  Suites() {
    ansi.sprintf = &AnsiSprintf;
    param_utils.PF_UpdateParamUI = &UpdateParamUI;
    iterate8.iterate = &Iterate8;
    iterate16.iterate = &Iterate16;
    iterate_float.iterate = &IterateFloat;
    world.PF_GetPixelFormat = &GetPixelFormat;
    pf_interface.AEGP_GetNewEffectForEffect = &GetNewEffectForEffect;
    stream.AEGP_GetNewEffectStreamByIndex = &GetNewEffectStreamByIndex;
    stream.AEGP_DisposeStream = &DisposeStream;
    dynamic_stream.AEGP_SetDynamicStreamFlag = &SetDynamicStreamFlag;
    effect.AEGP_DisposeEffect = &DisposeEffect;
  }

  const void* Find(const std::string& name, int version) const {
    const std::pair<const char*, int> keys[] = {
        {kPFANSISuite, kPFANSISuiteVersion1},
        {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3},
        {kPFIterate8Suite, kPFIterate8SuiteVersion2},
        {kPFIterate16Suite, kPFIterate16SuiteVersion2},
        {kPFIterateFloatSuite, kPFIterateFloatSuiteVersion1},
        {kPFWorldSuite, kPFWorldSuiteVersion2},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion11},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion5},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion5},
    };
    const void* records[] = {&ansi,  &param_utils,  &iterate8, &iterate16,      &iterate_float,
                             &world, &pf_interface, &stream,   &dynamic_stream, &effect};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      if (name == keys[i].first && version == keys[i].second) return records[i];
    }
    return nullptr;
  }
};

const Suites& TheSuites() {
  static const Suites suites;
  return suites;
}

SPErr AcquireSuite(const char* name, int version, const void** suite) {
  if (suite != nullptr) *suite = nullptr;
  CallContext* call = t_call;
  if (call == nullptr || name == nullptr || suite == nullptr) return kSuiteNotFound;
  State& s = *call->state;
  return Guarded(&s, "AcquireSuite", [&]() -> SPErr {
    const void* found = TheSuites().Find(name, version);
    std::lock_guard lock(s.mu);
    if (found == nullptr || s.removed_suites.count(name) != 0) return kSuiteNotFound;
    const std::string key = SuiteKey(name, version);
    ++s.suites_held[key];
    ++s.suite_acquisitions[key];
    *suite = found;
    return kSPNoError;
  });
}

SPErr ReleaseSuite(const char* name, int version) {
  CallContext* call = t_call;
  if (call == nullptr || name == nullptr) return kSuiteNotFound;
  State& s = *call->state;
  return Guarded(&s, "ReleaseSuite", [&]() -> SPErr {
    const std::string key = SuiteKey(name, version);
    std::lock_guard lock(s.mu);
    auto it = s.suites_held.find(key);
    if (it == s.suites_held.end() || it->second <= 0) {
      s.Misuse("suite " + key + " released but not held");
      return kSuiteNotFound;
    }
    --it->second;
    return kSPNoError;
  });
}

SPBoolean IsEqual(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}
SPErr AllocateBlock(std::size_t size, void** block) {
  if (block == nullptr) return kSuiteNotFound;
  *block = std::malloc(size);
  return *block != nullptr ? SPErr{kSPNoError} : SPErr{PF_Err_OUT_OF_MEMORY};
}
SPErr FreeBlock(void* block) {
  std::free(block);
  return kSPNoError;
}
SPErr ReallocateBlock(void* block, std::size_t size, void** new_block) {
  if (new_block == nullptr) return kSuiteNotFound;
  *new_block = std::realloc(block, size);
  return *new_block != nullptr ? SPErr{kSPNoError} : SPErr{PF_Err_OUT_OF_MEMORY};
}
SPErr Undefined() {
  return kSuiteNotFound;
}

SPBasicSuite* BasicSuite() {
  static SPBasicSuite basic{&AcquireSuite, &ReleaseSuite,    &IsEqual,  &AllocateBlock,
                            &FreeBlock,    &ReallocateBlock, &Undefined};
  return &basic;
}

// ---- Interact callbacks -------------------------------------------------------------------------

PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkout_param", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    ParamCheckout record{index, what_time, time_step, time_scale, PF_Err_NONE};
    if (param == nullptr || index < 0 || index >= s.ParamCount()) {
      s.Misuse("checkout_param of index " + std::to_string(index) +
               (param == nullptr ? " without a definition" : ""));
      record.result = param == nullptr ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_INVALID_INDEX;
    } else if (auto f = s.FindFault(Callback::kCheckoutParam, index)) {
      record.result = f->code;
    } else {
      // A copy of the current value; parameters do not vary over time in this host. The input
      // layer comes without pixels, as from the real host.
      *param = s.params[static_cast<std::size_t>(index)].def;
      if (index == 0) param->u.ld = PF_LayerDef{};
      s.params_held.emplace(param, index);
    }
    s.param_checkouts.push_back(record);
    return record.result;
  });
}

PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkin_param", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    auto it = s.params_held.find(param);
    if (it == s.params_held.end()) {
      s.Misuse("checkin_param of a definition that is not checked out");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    s.params_held.erase(it);
    return PF_Err_NONE;
  });
}

PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "add_param", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    const int position = index == -1 ? s.ParamCount() : index;
    if (call->cmd != PF_Cmd_PARAMS_SETUP || def == nullptr || position != s.ParamCount()) {
      s.Misuse("add_param at index " + std::to_string(index) +
               (call->cmd != PF_Cmd_PARAMS_SETUP ? " outside PARAMS_SETUP" : ""));
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (auto f = s.FindFault(Callback::kAddParam, position)) return f->code;
    StoredParam& p = s.params.emplace_back();
    p.def = *def;
    if (def->param_type == PF_Param_POPUP) {
      if (def->u.pd.u.namesptr != nullptr) p.names = def->u.pd.u.namesptr;
      p.def.u.pd.u.namesptr = p.names.c_str();
    } else if (def->param_type == PF_Param_BUTTON) {
      if (def->u.button_d.u.namesptr != nullptr) p.names = def->u.button_d.u.namesptr;
      p.def.u.button_d.u.namesptr = p.names.c_str();
    }
    return PF_Err_NONE;
  });
}

PF_Err Abort(PF_ProgPtr) {
  return PF_Err_NONE;
}
PF_Err Progress(PF_ProgPtr, A_long, A_long) {
  return PF_Err_NONE;
}
PF_Err RegisterUi(PF_ProgPtr, void*) {
  return PF_Err_NONE;
}
PF_Err NoAudio(PF_ProgPtr, ...) {
  return PF_Err_BAD_CALLBACK_PARAM;
}

// ---- Smart-render callbacks ---------------------------------------------------------------------

PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                     const PF_RenderRequest* request, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_CheckoutResult* result) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkout_layer", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    Frame* frame = call->frame;
    if (frame == nullptr || call->cmd != PF_Cmd_SMART_PRE_RENDER || request == nullptr ||
        result == nullptr || index != 0) {
      s.Misuse("checkout_layer outside SMART_PRE_RENDER or with bad arguments");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    LayerCheckout record;
    record.index = index;
    record.checkout_id = checkout_id;
    record.request = *request;
    record.what_time = what_time;
    record.time_step = time_step;
    record.time_scale = time_scale;
    if (auto f = s.FindFault(Callback::kCheckoutLayer, kAnyIndex)) {
      record.result = f->code;
      frame->granted.erase(checkout_id);
      frame->refused.insert(checkout_id);
    } else {
      const PF_LRect layer{0, 0, frame->layer->width(), frame->layer->height()};
      PF_CheckoutResult answer{};
      answer.result_rect = Intersect(request->rect, layer);
      answer.max_result_rect = layer;
      answer.par = PF_RationalScale{1, 1};
      answer.solid = false;
      answer.ref_width = frame->full_width;
      answer.ref_height = frame->full_height;
      *result = answer;
      record.answer = answer;
      frame->granted[checkout_id] = answer.result_rect;
      frame->inputs.erase(checkout_id);
    }
    frame->checkouts.push_back(record);
    s.layer_checkouts.push_back(record);
    return record.result;
  });
}

PF_Err GuidMixIn(PF_ProgPtr, A_u_long, const void*) {
  return PF_Err_NONE;
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkout_layer_pixels", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    Frame* frame = call->frame;
    if (pixels == nullptr || frame == nullptr || call->cmd != PF_Cmd_SMART_RENDER) {
      s.Misuse("checkout_layer_pixels outside SMART_RENDER or without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixels = nullptr;
    if (auto f = s.FindFault(Callback::kCheckoutLayerPixels, kAnyIndex)) return f->code;
    auto granted = frame->granted.find(checkout_id);
    if (granted == frame->granted.end() && frame->refused.count(checkout_id) != 0) {
      return PF_Err_BAD_CALLBACK_PARAM;  // as refused at pre-render
    }
    if (granted == frame->granted.end()) {
      s.Misuse("checkout_layer_pixels of id " + std::to_string(checkout_id) +
               " not checked out at pre-render");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Exactly the rectangle granted at pre-render, holding the layer's pixels at its offset.
    const PF_LRect& r = granted->second;
    const Image& layer = *frame->layer;
    const bool inside_layer = r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
                              r.right <= layer.width() && r.bottom <= layer.height();
    if (inside_layer && frame->input_row_padding == 0) {
      // As the application does, a world over the layer's own pixels: no copy. The effect only
      // reads its input.
      PF_EffectWorld& view = frame->input_views[checkout_id];
      view = *layer.world();
      view.data = static_cast<PF_PixelPtr>(const_cast<void*>(layer.Address(r.left, r.top)));
      view.width = r.right - r.left;
      view.height = r.bottom - r.top;
      view.extent_hint = PF_Rect{0, 0, view.width, view.height};
      *pixels = &view;
    } else {
      // A world of its own, with the row padding asked for.
      std::unique_ptr<Image>& input = frame->inputs[checkout_id];
      if (!input) {
        input = std::make_unique<Image>(layer.depth(), r.right - r.left, r.bottom - r.top,
                                        frame->input_row_padding);
        input->CopyFrom(layer, r.left, r.top);
      }
      *pixels = input->world();
    }
    ++s.layers_held[checkout_id];
    return PF_Err_NONE;
  });
}

PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkin_layer_pixels", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    auto it = s.layers_held.find(checkout_id);
    if (it == s.layers_held.end() || it->second <= 0) {
      s.Misuse("checkin_layer_pixels of id " + std::to_string(checkout_id) +
               " that is not checked out");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    --it->second;
    return PF_Err_NONE;
  });
}

PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output) {
  CallContext* call = CallOf(effect_ref);
  if (call == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  State& s = *call->state;
  return Guarded(&s, "checkout_output", [&]() -> PF_Err {
    std::lock_guard lock(s.mu);
    Frame* frame = call->frame;
    if (output == nullptr || frame == nullptr || frame->output == nullptr ||
        call->cmd != PF_Cmd_SMART_RENDER) {
      s.Misuse("checkout_output outside SMART_RENDER or without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    if (auto f = s.FindFault(Callback::kCheckoutOutput, kAnyIndex)) return f->code;
    *output = frame->output->world();
    return PF_Err_NONE;
  });
}

// ---- Registration -------------------------------------------------------------------------------

std::string Text(const A_u_char* s) {
  return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

A_Err OnRegister(PF_PluginDataPtr data, const A_u_char* name, const A_u_char* match_name,
                 const A_u_char* category, const A_u_char* entry_point, A_long kind,
                 A_long api_major, A_long api_minor, A_long reserved_info,
                 const A_u_char* support_url) {
  auto* r = reinterpret_cast<Registration*>(data);
  if (r == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return Guarded(nullptr, "registration", [&]() -> A_Err {
    ++r->callbacks;
    r->name = Text(name);
    r->match_name = Text(match_name);
    r->category = Text(category);
    r->entry_point = Text(entry_point);
    r->support_url = Text(support_url);
    r->kind = kind;
    r->api_major = api_major;
    r->api_minor = api_minor;
    r->reserved_info = reserved_info;
    return A_Err{0};
  });
}

// Copies of the stored definitions for one command; index 0 carries `layer` when given.
struct ParamArray {
  std::vector<PF_ParamDef> defs;
  std::vector<PF_ParamDef*> pointers;
};

ParamArray CopyParams(const State& s, const PF_EffectWorld* layer) {
  ParamArray a;
  a.defs.reserve(s.params.size());
  for (const StoredParam& p : s.params) a.defs.push_back(p.def);
  if (layer != nullptr) a.defs[0].u.ld = *layer;
  for (PF_ParamDef& d : a.defs) a.pointers.push_back(&d);
  a.pointers.push_back(nullptr);
  return a;
}

}  // namespace

// ---- Host -------------------------------------------------------------------------------------

namespace {

PF_InData MakeInData(CallContext& call, A_long width, A_long height, PF_RationalScale dx,
                     PF_RationalScale dy) {
  const State& s = *call.state;
  PF_InData in{};
  in.inter.checkout_param = &CheckoutParam;
  in.inter.checkin_param = &CheckinParam;
  in.inter.add_param = &AddParam;
  in.inter.abort = &Abort;
  in.inter.progress = &Progress;
  in.inter.register_ui = &RegisterUi;
  in.inter.checkout_layer_audio = &NoAudio;
  in.inter.checkin_layer_audio = &NoAudio;
  in.inter.get_audio_data = &NoAudio;
  in.effect_ref = reinterpret_cast<PF_ProgPtr>(&call);
  in.quality = 1;  // high
  in.version = kHostSpecVersion;
  in.appl_id = kHostApplicationId;
  in.num_params = s.ParamCount();
  in.current_time = s.options.current_time;
  in.time_step = s.options.time_step;
  in.total_time = s.options.time_step * 10;
  in.local_time_step = s.options.time_step;
  in.time_scale = s.options.time_scale;
  in.width = width;
  in.height = height;
  in.extent_hint = PF_Rect{0, 0, width, height};
  in.downsample_x = dx;
  in.downsample_y = dy;
  in.pixel_aspect_ratio = PF_RationalScale{1, 1};
  in.pica_basicP = BasicSuite();
  return in;
}

}  // namespace

// Runs one command: `call` becomes the current call on this thread for its length.
static PF_Err Invoke(State& s, CallContext& call, PF_Cmd cmd, PF_InData& in_data,
                     PF_OutData* out_data, PF_ParamDef** params, PF_LayerDef* output, void* extra) {
  call.cmd = cmd;
  PF_OutData own_out{};
  if (out_data == nullptr) {
    own_out.num_params = in_data.num_params;
    own_out.width = in_data.width;
    own_out.height = in_data.height;
    out_data = &own_out;
  }
  PF_Err err;
  {
    CurrentCall current(&call);
    err = s.effect_main(cmd, &in_data, out_data, params, output, extra);
  }
  std::lock_guard lock(s.mu);
  s.last_in = in_data;
  s.last_out = *out_data;
  return err;
}

Host::Host(const std::string& plugin_path, HostOptions options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  s.library = std::make_unique<PluginLibrary>(plugin_path);
  s.effect_main = s.library->Find<EffectMainFn>("EffectMain");
  auto entry = s.library->Find<PluginDataEntryFn>("PluginDataEntryFunction2");
  if (s.effect_main == nullptr || entry == nullptr) {
    throw std::runtime_error(plugin_path +
                             " does not export EffectMain and PluginDataEntryFunction2");
  }
  StoredParam layer;
  layer.def.param_type = PF_Param_LAYER;
  s.params.push_back(layer);
  s.registration.result = entry(reinterpret_cast<PF_PluginDataPtr>(&s.registration), &OnRegister,
                                BasicSuite(), "Tavix Test Host", "1.0");
}

Host::~Host() = default;

const Registration& Host::registration() const {
  return state_->registration;
}
HostOptions& Host::options() {
  return state_->options;
}

PF_Err Host::Call(PF_Cmd cmd, PF_OutData* out_data, PF_LayerDef* output, void* extra) {
  State& s = *state_;
  CallContext call;
  call.state = &s;
  ParamArray params;
  PF_InData in;
  {
    std::lock_guard lock(s.mu);
    params = CopyParams(s, nullptr);
    in = MakeInData(call, 0, 0, {1, 1}, {1, 1});
  }
  return Invoke(s, call, cmd, in, out_data, params.pointers.data(), output, extra);
}

PF_Err Host::About() {
  return Call(PF_Cmd_ABOUT);
}
PF_Err Host::GlobalSetup() {
  return Call(PF_Cmd_GLOBAL_SETUP);
}

PF_Err Host::ParamsSetup() {
  {
    std::lock_guard lock(state_->mu);
    state_->params.resize(1);
  }
  return Call(PF_Cmd_PARAMS_SETUP);
}

PF_Err Host::UserChangedParam(PF_ParamIndex index) {
  State& s = *state_;
  CallContext call;
  call.state = &s;
  ParamArray params;
  PF_InData in;
  {
    std::lock_guard lock(s.mu);
    params = CopyParams(s, nullptr);
    for (PF_ParamDef& d : params.defs) d.uu.change_flags = 0;
    in = MakeInData(call, 0, 0, {1, 1}, {1, 1});
  }
  PF_UserChangedParamExtra extra{index};
  const PF_Err err = Invoke(s, call, PF_Cmd_USER_CHANGED_PARAM, in, nullptr, params.pointers.data(),
                            nullptr, &extra);
  // Like the host: take back every value the effect marked as changed.
  std::lock_guard lock(s.mu);
  s.change_flags.clear();
  for (std::size_t i = 1; i < params.defs.size() && i < s.params.size(); ++i) {
    const PF_ChangeFlags flags = params.defs[i].uu.change_flags;
    if (flags == 0) continue;
    s.change_flags[static_cast<int>(i)] = flags;
    if ((flags & PF_ChangeFlag_CHANGED_VALUE) == 0) continue;
    StoredParam& p = s.params[i];
    p.def.u = params.defs[i].u;
    if (p.def.param_type == PF_Param_POPUP) p.def.u.pd.u.namesptr = p.names.c_str();
    if (p.def.param_type == PF_Param_BUTTON) p.def.u.button_d.u.namesptr = p.names.c_str();
  }
  return err;
}

PF_Err Host::UpdateParamsUI() {
  return Call(PF_Cmd_UPDATE_PARAMS_UI);
}

PF_Err Host::LegacyRender(const Image& input, Image& output) {
  State& s = *state_;
  CallContext call;
  call.state = &s;
  ParamArray params;
  PF_InData in;
  {
    std::lock_guard lock(s.mu);
    params = CopyParams(s, input.world());
    in = MakeInData(call, input.width(), input.height(), {1, 1}, {1, 1});
  }
  return Invoke(s, call, PF_Cmd_RENDER, in, nullptr, params.pointers.data(), output.world(),
                nullptr);
}

namespace {

SmartRenderResult RunSmartRender(State& s, const Image& input, const SmartRenderOptions& options,
                                 Image* given_output) {
  SmartRenderResult result;
  const std::optional<Image> downsampled =
      Downsample(input, options.downsample_x, options.downsample_y);
  const Image& layer = downsampled ? *downsampled : input;
  Frame frame;
  frame.layer = &layer;
  frame.full_width = input.width();
  frame.full_height = input.height();
  frame.input_row_padding = options.input_row_padding;
  CallContext call;
  call.state = &s;
  call.frame = &frame;

  const PF_LRect request = options.request.value_or(PF_LRect{0, 0, layer.width(), layer.height()});
  PF_PreRenderInput pre_in{};
  pre_in.output_request.rect = request;
  pre_in.output_request.channel_mask = kChannelMaskArgb;
  pre_in.bitdepth = BitDepth(input.depth());
  PF_PreRenderOutput pre_out{};
  PF_PreRenderCallbacks pre_cb{&CheckoutLayer, &GuidMixIn};
  PF_PreRenderExtra pre_extra{&pre_in, &pre_out, &pre_cb};

  ParamArray params;
  PF_InData in;
  {
    std::lock_guard lock(s.mu);
    params = CopyParams(s, nullptr);
    in =
        MakeInData(call, input.width(), input.height(), options.downsample_x, options.downsample_y);
  }
  result.pre_render_err = Invoke(s, call, PF_Cmd_SMART_PRE_RENDER, in, nullptr,
                                 params.pointers.data(), nullptr, &pre_extra);
  result.pre_render = pre_out;
  if (pre_out.pre_render_data != nullptr && pre_out.delete_pre_render_data_func == nullptr) {
    std::lock_guard lock(s.mu);
    s.Misuse("pre-render data without a delete function");
  }

  if (result.pre_render_err == PF_Err_NONE) {
    // The output world covers the effect's result rectangle within the request.
    result.output_rect = Intersect(pre_out.result_rect, request);
    Image made;
    Image* output = given_output;
    if (output == nullptr) {
      made = Image(input.depth(), result.output_rect.right - result.output_rect.left,
                   result.output_rect.bottom - result.output_rect.top, options.output_row_padding,
                   options.output_bottom_up);
      output = &made;
    }
    frame.output = output;
    PF_SmartRenderInput render_in{};
    render_in.output_request = pre_in.output_request;
    render_in.bitdepth = pre_in.bitdepth;
    render_in.pre_render_data = pre_out.pre_render_data;
    PF_SmartRenderCallbacks render_cb{&CheckoutLayerPixels, &CheckinLayerPixels, &CheckoutOutput};
    PF_SmartRenderExtra render_extra{&render_in, &render_cb};
    {
      std::lock_guard lock(s.mu);
      params = CopyParams(s, nullptr);
      in = MakeInData(call, input.width(), input.height(), options.downsample_x,
                      options.downsample_y);
    }
    result.render_err = Invoke(s, call, PF_Cmd_SMART_RENDER, in, nullptr, params.pointers.data(),
                               nullptr, &render_extra);
    result.rendered = true;
    if (given_output == nullptr) result.output = std::move(made);
  }

  // The host deletes the pre-render data itself once the frame is done.
  if (pre_out.pre_render_data != nullptr && pre_out.delete_pre_render_data_func != nullptr) {
    pre_out.delete_pre_render_data_func(pre_out.pre_render_data);
    std::lock_guard lock(s.mu);
    ++s.pre_render_deletions;
  }
  result.layer_checkouts = frame.checkouts;
  return result;
}

}  // namespace

SmartRenderResult Host::SmartRender(const Image& input, const SmartRenderOptions& options) {
  return RunSmartRender(*state_, input, options, nullptr);
}

SmartRenderResult Host::SmartRender(const Image& input, Image& output,
                                    const SmartRenderOptions& options) {
  SmartRenderOptions o = options;
  o.request = PF_LRect{0, 0, output.width(), output.height()};
  return RunSmartRender(*state_, input, o, &output);
}

// ---- Parameters ---------------------------------------------------------------------------------

int Host::param_count() const {
  std::lock_guard lock(state_->mu);
  return state_->ParamCount();
}

const StoredParam& Host::param(int index) const {
  std::lock_guard lock(state_->mu);
  return state_->params.at(static_cast<std::size_t>(index));
}

namespace {

PF_ParamDef& ParamOfType(State& s, int index, PF_ParamType type) {
  if (index < 0 || index >= s.ParamCount()) {
    throw std::out_of_range("no parameter " + std::to_string(index));
  }
  PF_ParamDef& def = s.params[static_cast<std::size_t>(index)].def;
  if (def.param_type != type) {
    throw std::logic_error("parameter " + std::to_string(index) + " has another type");
  }
  return def;
}

}  // namespace

void Host::SetPopup(int index, A_long value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_POPUP).u.pd.value = value;
}
void Host::SetColor(int index, PF_Pixel value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_COLOR).u.cd.value = value;
}
void Host::SetFloat(int index, double value) {
  std::lock_guard lock(state_->mu);
  ParamOfType(*state_, index, PF_Param_FLOAT_SLIDER).u.fs_d.value = value;
}

// ---- Records ------------------------------------------------------------------------------------

const PF_InData& Host::last_in_data() const {
  return state_->last_in;
}
const PF_OutData& Host::last_out_data() const {
  return state_->last_out;
}

std::map<int, PF_ChangeFlags> Host::last_change_flags() const {
  std::lock_guard lock(state_->mu);
  return state_->change_flags;
}
std::map<int, PF_ParamDef> Host::ui_updates() const {
  std::lock_guard lock(state_->mu);
  return state_->ui_updates;
}
std::map<int, int> Host::ui_update_counts() const {
  std::lock_guard lock(state_->mu);
  return state_->ui_counts;
}
std::map<int, bool> Host::hidden_flags() const {
  std::lock_guard lock(state_->mu);
  return state_->hidden;
}
std::vector<ParamCheckout> Host::param_checkouts() const {
  std::lock_guard lock(state_->mu);
  return state_->param_checkouts;
}
std::vector<LayerCheckout> Host::layer_checkouts() const {
  std::lock_guard lock(state_->mu);
  return state_->layer_checkouts;
}
std::map<Depth, int> Host::iterate_calls() const {
  std::lock_guard lock(state_->mu);
  return state_->iterate_calls;
}
long long Host::pixel_calls() const {
  std::lock_guard lock(state_->mu);
  return state_->pixel_calls;
}
std::map<std::string, int> Host::suite_acquisitions() const {
  std::lock_guard lock(state_->mu);
  return state_->suite_acquisitions;
}
int Host::pre_render_deletions() const {
  std::lock_guard lock(state_->mu);
  return state_->pre_render_deletions;
}

void Host::ClearRecords() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  s.change_flags.clear();
  s.ui_updates.clear();
  s.ui_counts.clear();
  s.hidden.clear();
  s.param_checkouts.clear();
  s.layer_checkouts.clear();
  s.iterate_calls.clear();
  s.pixel_calls = 0;
  s.suite_acquisitions.clear();
  s.pre_render_deletions = 0;
}

// ---- Faults -------------------------------------------------------------------------------------

void Host::RemoveSuite(const std::string& name) {
  std::lock_guard lock(state_->mu);
  state_->removed_suites.insert(name);
}
void Host::FailCallback(Callback callback, PF_Err code, int index) {
  std::lock_guard lock(state_->mu);
  state_->faults.push_back({callback, index, code, false});
}
void Host::ReturnNoReference(Callback callback, int index) {
  std::lock_guard lock(state_->mu);
  state_->faults.push_back({callback, index, PF_Err_NONE, true});
}
void Host::ReportPixelFormat(PF_PixelFormat format) {
  std::lock_guard lock(state_->mu);
  state_->reported_format = format;
}
void Host::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->removed_suites.clear();
  state_->faults.clear();
  state_->reported_format.reset();
}

// ---- Accounting ---------------------------------------------------------------------------------

std::string Host::Imbalance() const {
  const State& s = *state_;
  std::lock_guard lock(s.mu);
  std::ostringstream out;
  for (const auto& [key, held] : s.suites_held) {
    if (held != 0) out << "suite " << key << " held " << held << " time(s) after release\n";
  }
  for (const auto& [def, index] : s.params_held) {
    out << "parameter " << index << " checked out and not checked in\n";
  }
  for (const auto& [id, held] : s.layers_held) {
    if (held != 0) out << "layer checkout " << id << " held " << held << " time(s)\n";
  }
  for (const auto& ref : s.refs) {
    if (ref->disposed) continue;
    if (ref->stream) {
      out << "AEGP stream reference of parameter " << ref->index << " not disposed\n";
    } else {
      out << "AEGP effect reference not disposed\n";
    }
  }
  for (const std::string& m : s.misuse) out << m << "\n";
  return out.str();
}

}  // namespace tavix::test_host
