// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The parameter and layer callbacks: the interact callbacks of in_data (parameter checkout and
// checkin, add_param) and the smart-render callbacks (layer checkout at pre-render, input and
// output worlds at render).
#include "ae/host_sim/host_state.h"

namespace tavix::ae::host_sim::internal {
namespace {

// ---- Interact callbacks -------------------------------------------------------------------------

PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param) {
  // The outcome is decided in a fixed order: bad arguments first, then the call chosen by
  // FailNthCall, then an injected fault, then success. Each of them ends in the same record, so
  // refused checkouts are visible to the caller too.
  return Serve(CallOf(effect_ref), "checkout_param", [&](State& s, CallContext&) -> PF_Err {
    // Asked before the arguments are checked, so a misused call passes through Called as well.
    const bool fail = s.Called("checkout_param", std::to_string(index));
    ParamCheckout record{index, what_time, time_step, time_scale, PF_Err_NONE};
    if (param == nullptr || index < 0 || index >= s.ParamCount()) {
      s.Misuse("checkout_param of index " + std::to_string(index) +
               (param == nullptr ? " without a definition" : ""));
      record.result = param == nullptr ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_INVALID_INDEX;
    } else if (fail) {
      // Nothing enters params_held here: after a failed checkout the effect has nothing to check
      // in, and doing so would be misuse.
      record.result = s.failing_code;
    } else if (auto f = s.FindFault(Callback::CheckoutParam, index)) {
      record.result = f->code;
      // A "failure" with code 0 is a success that hands out no value: it is still checked out.
      if (f->code == PF_Err_NONE) s.params_held.emplace(param, index);
    } else {
      // A copy of the current value; parameters do not vary over time in this host. The input
      // layer comes without pixels, as from the real host.
      *param = s.params[static_cast<std::size_t>(index)].def;
      if (index == 0) param->u.ld = PF_LayerDef{};
      // Held under the address of the effect's own definition, so the check-in must pass that same
      // object; a copy of it would not be found.
      s.params_held.emplace(param, index);
    }
    s.records.param_checkouts.push_back(record);
    return record.result;
  });
}

PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
  return Serve(CallOf(effect_ref), "checkin_param", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("checkin_param");
    auto it = s.params_held.find(param);
    if (it == s.params_held.end()) {
      s.Misuse("checkin_param of a definition that is not checked out");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Erased before the injected failure is returned: a check-in that reports an error has still
    // given the definition back, and Imbalance does not list it.
    s.params_held.erase(it);
    return fail ? s.failing_code : PF_Err_NONE;
  });
}

PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
  return Serve(CallOf(effect_ref), "add_param", [&](State& s, CallContext& call) -> PF_Err {
    const bool fail = s.Called("add_param", std::to_string(index));
    // An index of -1 means "append". Any other index must equal the current count, so there are no
    // gaps and no overwriting: with a count of 3, both -1 and 3 are accepted, while 2 or 4 is
    // misuse.
    const int position = index == -1 ? s.ParamCount() : index;
    if (call.cmd != PF_Cmd_PARAMS_SETUP || def == nullptr || position != s.ParamCount()) {
      s.Misuse("add_param at index " + std::to_string(index) +
               (call.cmd != PF_Cmd_PARAMS_SETUP ? " outside PARAMS_SETUP" : ""));
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (fail) return s.failing_code;
    if (auto f = s.FindFault(Callback::AddParam, position)) return f->code;
    // The slot is added only after every refusal has returned, so a failed add_param leaves the
    // count unchanged and the next one takes the same position.
    StoredParam& p = s.params.emplace_back();
    p.def = *def;
    if (def->param_type == PF_Param_POPUP) {
      // The names are copied into the stored parameter and its pointer is redirected to that copy,
      // so the effect's string need not outlive this call. With no names given, the pointer leads
      // to an empty string rather than being null.
      if (def->u.pd.u.namesptr != nullptr) p.names = def->u.pd.u.namesptr;
      p.def.u.pd.u.namesptr = p.names.c_str();
    } else if (def->param_type == PF_Param_BUTTON) {
      if (def->u.button_d.u.namesptr != nullptr) p.names = def->u.button_d.u.namesptr;
      p.def.u.button_d.u.namesptr = p.names.c_str();
    }
    return PF_Err_NONE;
  });
}

// ---- Smart-render callbacks ---------------------------------------------------------------------

PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                     const PF_RenderRequest* request, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_CheckoutResult* result) {
  return Serve(CallOf(effect_ref), "checkout_layer", [&](State& s, CallContext& call) -> PF_Err {
    const bool fail = s.Called("checkout_layer", std::to_string(checkout_id));
    Frame* frame = call.frame;
    // Index 0, the input layer, is the one layer this host can hand out; any other index counts as
    // a bad argument.
    if (frame == nullptr || call.cmd != PF_Cmd_SMART_PRE_RENDER || request == nullptr ||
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
    // Optional rather than a plain code because an injected fault may carry PF_Err_NONE. That is
    // still a refusal: the effect is told it succeeded, but its result is left untouched and no
    // rectangle is granted.
    std::optional<PF_Err> refusal;
    if (fail) {
      refusal = s.failing_code;
    } else if (auto f = s.FindFault(Callback::CheckoutLayer, kAnyIndex)) {
      refusal = f->code;
    }
    if (refusal) {
      record.result = *refusal;
      // The last checkout of an id decides. Dropping an earlier grant makes CheckoutLayerPixels
      // refuse the id at render instead of serving the old rectangle.
      frame->granted.erase(checkout_id);
      frame->refused.insert(checkout_id);
    } else {
      const PF_LRect layer{0, 0, frame->layer->width(), frame->layer->height()};
      PF_CheckoutResult answer{};
      answer.result_rect = Intersect(request->rect, layer);
      answer.max_result_rect = layer;
      answer.par = PF_RationalScale{1, 1};
      answer.solid = false;
      // The reference size is that of the full-resolution layer, while both rectangles are in
      // pixels of the downsampled one: for a layer 1920 wide rendered at 1/2, max_result_rect ends
      // at 960 and ref_width is 1920.
      answer.ref_width = frame->full_width;
      answer.ref_height = frame->full_height;
      *result = answer;
      record.answer = answer;
      // The id may still be in the refused set from before; CheckoutLayerPixels looks there only
      // when it finds no grant, so this grant wins.
      frame->granted[checkout_id] = answer.result_rect;
      // Drops a world built for an earlier grant of this id. It would otherwise be handed out
      // again with the old rectangle's size and pixels.
      frame->inputs.erase(checkout_id);
    }
    // Recorded twice: the frame's list becomes this render's layer_checkouts, while the host's
    // list runs on over frames until ClearRecords.
    frame->checkouts.push_back(record);
    s.records.layer_checkouts.push_back(record);
    return record.result;
  });
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels) {
  return Serve(
      CallOf(effect_ref), "checkout_layer_pixels", [&](State& s, CallContext& call) -> PF_Err {
        const bool fail = s.Called("checkout_layer_pixels", std::to_string(checkout_id));
        Frame* frame = call.frame;
        if (pixels == nullptr || frame == nullptr || call.cmd != PF_Cmd_SMART_RENDER) {
          s.Misuse("checkout_layer_pixels outside SMART_RENDER or without a result");
          return PF_Err_BAD_CALLBACK_PARAM;
        }
        *pixels = nullptr;
        // Returns before the count is raised, so a failed checkout leaves nothing to check in.
        if (fail) return s.failing_code;
        if (auto f = s.FindFault(Callback::CheckoutLayerPixels, kAnyIndex)) {
          // A success that hands out no world is still a checkout to check in.
          if (f->code == PF_Err_NONE) ++s.layers_held[checkout_id];
          return f->code;
        }
        auto granted = frame->granted.find(checkout_id);
        // An id refused at pre-render gets an error but no misuse line, since the effect may not
        // have noticed the refusal. An id it never checked out is misuse, although the code
        // returned is the same.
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
        // The address of the first pixel is taken only for a rectangle that is not empty and lies
        // wholly in the layer. Anything else, such as an empty grant, gets a world of its own
        // below.
        const bool inside_layer = r.left >= 0 && r.top >= 0 && r.left < r.right &&
                                  r.top < r.bottom && r.right <= layer.width() &&
                                  r.bottom <= layer.height();
        if (inside_layer && frame->input_row_padding == 0) {
          // As the application does, a world over the layer's own pixels: no copy. The effect
          // only reads its input.
          PF_EffectWorld& view = frame->input_views[checkout_id];
          // Starts from the layer's own world to keep its row stride, then moves the origin and
          // size. For a layer 100 wide and a grant from 10 to 30, the view is 20 wide but its rows
          // are still a full layer row apart, so the effect must step by rowbytes, not by width.
          view = *layer.world();
          view.data = static_cast<PF_PixelPtr>(const_cast<void*>(layer.Address(r.left, r.top)));
          view.width = r.right - r.left;
          view.height = r.bottom - r.top;
          view.extent_hint = PF_Rect{0, 0, view.width, view.height};
          *pixels = &view;
        } else {
          // A world of its own, with the row padding asked for.
          std::unique_ptr<Image>& input = frame->inputs[checkout_id];
          // Built once per id and kept in the frame, so a repeated checkout returns the same
          // world. The image is on the heap, so its address holds while other ids are added.
          if (!input) {
            input = std::make_unique<Image>(layer.depth(), r.right - r.left, r.bottom - r.top,
                                            frame->input_row_padding);
            input->CopyFrom(layer, r.left, r.top);
          }
          *pixels = input->world();
        }
        // A count, not a flag: two checkouts of one id need two check-ins.
        ++s.layers_held[checkout_id];
        return PF_Err_NONE;
      });
}

PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id) {
  return Serve(CallOf(effect_ref), "checkin_layer_pixels", [&](State& s, CallContext&) -> PF_Err {
    const bool fail = s.Called("checkin_layer_pixels", std::to_string(checkout_id));
    auto it = s.layers_held.find(checkout_id);
    if (it == s.layers_held.end() || it->second <= 0) {
      s.Misuse("checkin_layer_pixels of id " + std::to_string(checkout_id) +
               " that is not checked out");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Lowered even when a failure is about to be returned, so the effect must not check in again
    // after an error.
    --it->second;
    return fail ? s.failing_code : PF_Err_NONE;
  });
}

// Unlike the input worlds, the output is not counted as held: there is no check-in for it and
// Imbalance has nothing to report. It points at the image RunSmartRender chose, so the effect
// writes straight into that one.
PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output) {
  return Serve(CallOf(effect_ref), "checkout_output", [&](State& s, CallContext& call) -> PF_Err {
    const bool fail = s.Called("checkout_output");
    Frame* frame = call.frame;
    if (output == nullptr || frame == nullptr || frame->output == nullptr ||
        call.cmd != PF_Cmd_SMART_RENDER) {
      s.Misuse("checkout_output outside SMART_RENDER or without a result");
      return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    if (fail) return s.failing_code;
    if (auto f = s.FindFault(Callback::CheckoutOutput, kAnyIndex)) return f->code;
    *output = frame->output->world();
    return PF_Err_NONE;
  });
}

}  // namespace

PF_InteractCallbacks InteractCallbacks() {
  PF_InteractCallbacks inter{};
  inter.checkout_param = &CheckoutParam;
  inter.checkin_param = &CheckinParam;
  inter.add_param = &AddParam;
  // The effect neither reports progress nor draws its own controls nor reads audio.
  Unserve(inter.abort);
  Unserve(inter.progress);
  Unserve(inter.register_ui);
  Unserve(inter.checkout_layer_audio);
  Unserve(inter.checkin_layer_audio);
  Unserve(inter.get_audio_data);
  return inter;
}

PF_PreRenderCallbacks PreRenderCallbacks() {
  PF_PreRenderCallbacks cb{};
  cb.checkout_layer = &CheckoutLayer;
  Unserve(cb.GuidMixInPtr);
  return cb;
}

PF_SmartRenderCallbacks SmartRenderCallbacks() {
  // Initialised by position, so the order here must follow the order of the fields in the struct.
  return {&CheckoutLayerPixels, &CheckinLayerPixels, &CheckoutOutput};
}

}  // namespace tavix::ae::host_sim::internal
