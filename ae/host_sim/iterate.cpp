// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The iterate suites: the pixel function runs once per output pixel, rows spread over the host's
// threads, the first error stopping the rest. Host::Iterate calls them outside any command.
#include <algorithm>
#include <atomic>
#include <string>

#include "AE_EffectCBSuites.h"
#include "ae/host_sim/host_state.h"
#include "engine/bands.h"

namespace tavix::ae::host_sim::internal {
namespace {

using tavix::RowBand;
using tavix::RunInBands;

// Checks an iterate call's arguments and counts it, under the lock: a misused call is refused
// with PF_Err_BAD_CALLBACK_PARAM, and a call chosen to fail gets the failing code.
PF_Err CheckIterate(CallContext* call, Depth depth, const PF_EffectWorld* src, bool has_fn,
                    const PF_EffectWorld* dst) {
  return Serve(call, "iterate", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("iterate", DepthName(depth));
    ++s.records.iterate_calls[depth];
    const std::string name = std::string(DepthName(depth)) + " iterate";
    if (!has_fn || dst == nullptr) {
      s.Misuse(name + " without a pixel function or an output world");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (dst->data == nullptr && dst->width > 0 && dst->height > 0) {
      s.Misuse(name + " over an output world without pixels");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    for (const PF_EffectWorld* w : {dst, src}) {
      if (w == nullptr || w->data == nullptr) continue;
      const auto world_depth = DepthOfFormat(w->reserved_long3);
      if (world_depth && *world_depth != depth) {
        s.Misuse(name + " over a " + DepthName(*world_depth) + " world");
        return PF_Err_BAD_CALLBACK_PARAM;
      }
    }
    return fail ? s.failing_code : PF_Err_NONE;
  });
}

// Runs `fn` once per pixel over bands of the rows of `rect`, any number at once, stopping every
// band at the first error. `in` is src's pixel at the same (x, y), or a transparent pixel where
// src has none.
template <typename P, typename Fn>
class RowRunner {
 public:
  RowRunner(PF_EffectWorld* src, const PF_Rect& rect, void* refcon, Fn fn, PF_EffectWorld* dst)
      : src_(src),
        rect_(rect),
        refcon_(refcon),
        fn_(fn),
        dst_(dst),
        have_src_(src != nullptr && src->data != nullptr) {}

  // Runs the rows of a band (counted from rect's top) until one pixel failed, here or in another
  // band; may be called on several threads at once.
  void Work(RowBand band) {
    long long n = 0;
    for (std::size_t row = band.first; row < band.last && !Stopped(); ++row) {
      n += Row(rect_.top + static_cast<A_long>(row));
    }
    calls_ += n;
  }

  PF_Err first_error() const { return first_error_.load(); }
  long long calls() const { return calls_.load(); }

 private:
  bool Stopped() const { return first_error_.load(std::memory_order_relaxed) != PF_Err_NONE; }

  // Row y; returns how many pixels were run.
  long long Row(A_long y) {
    char* drow =
        reinterpret_cast<char*>(dst_->data) + static_cast<std::ptrdiff_t>(y) * dst_->rowbytes;
    const bool src_row = have_src_ && y >= 0 && y < src_->height;
    char* srow = src_row ? reinterpret_cast<char*>(src_->data) +
                               static_cast<std::ptrdiff_t>(y) * src_->rowbytes
                         : nullptr;
    long long n = 0;
    for (A_long x = rect_.left; x < rect_.right; ++x) {
      P none{};
      P* in = (src_row && x >= 0 && x < src_->width)
                  ? reinterpret_cast<P*>(srow + static_cast<std::ptrdiff_t>(x) * sizeof(P))
                  : &none;
      P* out = reinterpret_cast<P*>(drow + static_cast<std::ptrdiff_t>(x) * sizeof(P));
      const PF_Err err = fn_(refcon_, x, y, in, out);
      ++n;
      if (err != PF_Err_NONE) {
        PF_Err expected = PF_Err_NONE;
        first_error_.compare_exchange_strong(expected, err);
        break;
      }
    }
    return n;
  }

  PF_EffectWorld* src_;
  PF_Rect rect_;
  void* refcon_;
  Fn fn_;
  PF_EffectWorld* dst_;
  bool have_src_;
  std::atomic<PF_Err> first_error_{PF_Err_NONE};
  std::atomic<long long> calls_{0};
};

// Runs `fn` once per pixel of `area` (default: the whole of dst), rows spread over the host's
// threads: the call is checked and counted under the lock, then the pixels are run without it.
template <typename P, typename Fn>
PF_Err Iterate(Depth depth, PF_InData* in_data, PF_EffectWorld* src, const PF_Rect* area,
               void* refcon, Fn fn, PF_EffectWorld* dst) noexcept {
  CallContext* call = in_data != nullptr ? CallOf(in_data->effect_ref) : nullptr;
  const PF_Err refused = CheckIterate(call, depth, src, fn != nullptr, dst);
  if (refused != PF_Err_NONE) return refused;

  State& s = *call->state;
  return Guarded(&s, "iterate", [&]() -> PF_Err {
    PF_Rect rect{0, 0, dst->width, dst->height};
    if (area != nullptr) rect = Intersect(*area, rect);
    const auto rows = static_cast<std::size_t>(std::max(0, rect.bottom - rect.top));
    RowRunner<P, Fn> runner(src, rect, refcon, fn, dst);
    RunInBands(rows, static_cast<unsigned>(std::max(1, s.options.threads)),
               [&runner](RowBand band) { runner.Work(band); });

    std::lock_guard lock(s.mu);
    s.records.pixel_calls += runner.calls();
    return runner.first_error();
  });
}

}  // namespace

PF_Err Iterate8(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                void* refcon, PF_IteratePixel8Func fn, PF_EffectWorld* dst) {
  return Iterate<PF_Pixel8>(Depth::U8, in_data, src, area, refcon, fn, dst);
}
PF_Err Iterate16(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                 void* refcon, PF_IteratePixel16Func fn, PF_EffectWorld* dst) {
  return Iterate<PF_Pixel16>(Depth::U16, in_data, src, area, refcon, fn, dst);
}
PF_Err IterateFloat(PF_InData* in_data, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PF_IteratePixelFloatFunc fn, PF_EffectWorld* dst) {
  return Iterate<PF_PixelFloat>(Depth::Float, in_data, src, area, refcon, fn, dst);
}

}  // namespace tavix::ae::host_sim::internal

namespace tavix::ae::host_sim {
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

}  // namespace tavix::ae::host_sim
