// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The suites the simulated host hands out, one file each; fetchSuite (ofx_host.cpp) finds them.
#pragma once

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace tavix::openfx::host_sim {

extern const OfxPropertySuiteV1 kPropertySuite;
extern const OfxParameterSuiteV1 kParameterSuite;
extern const OfxImageEffectSuiteV1 kImageEffectSuite;
extern const OfxMultiThreadSuiteV1 kMultiThreadSuite;
extern const OfxMemorySuiteV1 kMemorySuite;
extern const OfxMessageSuiteV1 kMessageSuite;

}  // namespace tavix::openfx::host_sim
