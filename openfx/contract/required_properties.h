// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The properties the effect cannot work without. Setting one of them is required: when the host
// refuses it, the action fails with the host's status. Every other property the plug-in sets only
// helps a host present or schedule the effect (labels, hints, slider ranges, threading and tiling
// flags, ...); a host that refuses one is left without it, as the standard's support library
// leaves it, and the action carries on.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

#include "ofxImageEffect.h"
#include "ofxParam.h"

namespace tavix::openfx {

inline constexpr std::string_view kRequiredProperties[] = {
    kOfxImageEffectPropSupportedContexts,     // where the effect may be used
    kOfxImageEffectPropSupportedPixelDepths,  // which images it takes
    kOfxImageEffectPropSupportedComponents,   // which pixel layouts its clips take
    kOfxParamPropChoiceOption,                // a choice without its options cannot be set
    kOfxParamPropDefault,                     // a new instance's look
    kOfxImageEffectPropPreMultiplication,  // the output's state, the answer to the clip preferences
};

constexpr bool IsRequiredProperty(std::string_view name) {
  return std::find(std::begin(kRequiredProperties), std::end(kRequiredProperties), name) !=
         std::end(kRequiredProperties);
}

}  // namespace tavix::openfx
