// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The host's suites as the plug-in fetched them when it was loaded. Written by the load and
// unload actions alone, around every other action; only read in between, from any thread.
#pragma once

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace tavix::openfx {

struct Suites {
  const OfxPropertySuiteV1* property = nullptr;         // required
  const OfxImageEffectSuiteV1* image_effect = nullptr;  // required
  const OfxParameterSuiteV1* parameter = nullptr;       // required
  const OfxMultiThreadSuiteV1* threads = nullptr;       // optional: without it, one thread renders
};

}  // namespace tavix::openfx
