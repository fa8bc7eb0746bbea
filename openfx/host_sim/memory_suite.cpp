// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The memory suite: blocks from the host's pool, counted while outstanding.
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/suites.h"

#include <cstdlib>

#include "ofxMemory.h"

namespace tavix::openfx::host_sim {
namespace {

OfxStatus MemoryAlloc(void*, size_t bytes, void** data) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (data == nullptr) return kOfxStatErrBadHandle;
  *data = std::malloc(bytes == 0 ? 1 : bytes);
  if (*data == nullptr) return kOfxStatErrMemory;
  ++Host::Current().memory_;
  return kOfxStatOK;
}
OfxStatus MemoryFree(void* data) {
  if (data == nullptr) return kOfxStatErrBadHandle;
  std::free(data);
  --Host::Current().memory_;
  return kOfxStatOK;
}
}  // namespace

const OfxMemorySuiteV1 kMemorySuite = {MemoryAlloc, MemoryFree};

}  // namespace tavix::openfx::host_sim
