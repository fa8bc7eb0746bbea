// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The render action: the output image's render window toned from the source image, on the host's
// threads.
#pragma once

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "openfx/suites.h"

namespace tavix::openfx {

// Throws HostFailure when it cannot render (kOfxStatErrImageFormat for images it cannot take).
void Render(const Suites& suites, OfxImageEffectHandle effect, OfxPropertySetHandle in_args);

}  // namespace tavix::openfx
