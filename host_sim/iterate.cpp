// The iterate suites: the pixel function runs once per output pixel, rows spread over the host's
// threads, the first error stopping the rest. Host::Iterate calls them outside any command.
#include <algorithm>
#include <atomic>
#include <thread>

#include "AE_EffectCBSuites.h"
#include "host_state.h"

namespace tavix::host_sim::internal {
namespace {

// Runs `fn` once per pixel of `area` (default: the whole of dst), rows spread over the host's
// threads. `in` is src's pixel at the same (x, y), or a transparent pixel where src has none.
template <typename P, typename Fn>
PF_Err Iterate(Depth depth, PF_InData* in_data, PF_EffectWorld* src, const PF_Rect* area,
               void* refcon, Fn fn, PF_EffectWorld* dst) noexcept {
  CallContext* call = in_data != nullptr ? CallOf(in_data->effect_ref) : nullptr;
  // Checked and counted under the lock; the pixels are run without it.
  const PF_Err refused = Serve(call, "iterate", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("iterate", DepthName(depth));
    ++s.records.iterate_calls[depth];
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
    return fail ? s.failing_code : PF_Err_NONE;
  });
  if (refused != PF_Err_NONE) return refused;

  State& s = *call->state;
  return Guarded(&s, "iterate", [&]() -> PF_Err {
    PF_Rect rect{0, 0, dst->width, dst->height};
    if (area != nullptr) rect = Intersect(*area, rect);
    const int rows = rect.bottom - rect.top;
    const int threads = std::max(1, std::min(s.options.threads, std::max(rows, 1)));
    const bool have_src = src != nullptr && src->data != nullptr;

    // Rows are handed out in runs from a shared counter (64-bit: it runs past the last row): each
    // thread walks memory in order, and a thread slowed by other work on the machine takes fewer
    // runs.
    constexpr long long kRowsPerRun = 8;
    std::atomic<long long> next_row{rect.top};
    std::atomic<PF_Err> first_error{PF_Err_NONE};
    std::atomic<long long> calls{0};
    auto work = [&] {
      long long n = 0;
      for (long long run = next_row.fetch_add(kRowsPerRun);
           run < rect.bottom && first_error.load(std::memory_order_relaxed) == PF_Err_NONE;
           run = next_row.fetch_add(kRowsPerRun)) {
        const auto end = static_cast<A_long>(std::min<long long>(rect.bottom, run + kRowsPerRun));
        for (auto y = static_cast<A_long>(run); y < end; ++y) {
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
      }
      calls += n;
    };
    std::vector<std::thread> pool;
    int started = 1;
    for (; started < threads; ++started) {
      try {
        pool.emplace_back(work);
      } catch (...) {
        break;  // no more threads: the rest runs here
      }
    }
    for (int t = started; t < threads; ++t) work();
    work();
    for (std::thread& th : pool) th.join();

    std::lock_guard lock(s.mu);
    s.records.pixel_calls += calls.load();
    return first_error.load();
  });
}

}  // namespace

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

}  // namespace tavix::host_sim::internal

namespace tavix::host_sim {
namespace {

// One iterate call outside any command, with a call of its own: in_data carries nothing but
// effect_ref, all that the suite reads of it.
template <typename Suite, typename Fn>
PF_Err IterateOnItsOwn(Host::State* state, Suite iterate, const Image& src, Image& dst,
                       void* refcon, Fn fn) {
  internal::CallContext call;
  call.state = state;
  PF_InData in_data{};
  in_data.effect_ref = reinterpret_cast<PF_ProgPtr>(&call);
  // The suite takes the source world as mutable, as the effect hands it over, and only reads it.
  return iterate(&in_data, 0, dst.height(), const_cast<PF_EffectWorld*>(src.world()), nullptr,
                 refcon, fn, dst.world());
}

}  // namespace

PF_Err Host::Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixel8Func fn) {
  return IterateOnItsOwn(state_.get(), &internal::Iterate8, src, dst, refcon, fn);
}
PF_Err Host::Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixel16Func fn) {
  return IterateOnItsOwn(state_.get(), &internal::Iterate16, src, dst, refcon, fn);
}
PF_Err Host::Iterate(const Image& src, Image& dst, void* refcon, PF_IteratePixelFloatFunc fn) {
  return IterateOnItsOwn(state_.get(), &internal::IterateFloat, src, dst, refcon, fn);
}

}  // namespace tavix::host_sim
