// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
/* The memory suite of the OpenFX API, version 1: memory from the host's pool. As the standard's
   header does, this one includes nothing: include ofxCore.h before it. */
#ifndef _ofxMemory_h_
#define _ofxMemory_h_

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
  OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
  OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

#ifdef __cplusplus
}
#endif

#endif
