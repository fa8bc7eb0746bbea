// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
/* The message suite of the OpenFX API, version 1: messages to the user. */
#ifndef _ofxMessage_h_
#define _ofxMessage_h_

#include "ofxCore.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMessageSuite "OfxMessageSuite"

typedef struct OfxMessageSuiteV1 {
  OfxStatus (*message)(void* handle, const char* messageType, const char* messageId,
                       const char* format, ...);
} OfxMessageSuiteV1;

#ifdef __cplusplus
}
#endif

#endif
