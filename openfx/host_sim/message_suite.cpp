// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
//
// The message suite: messages to the user, written to the standard error.
#include "openfx/host_sim/ofx_host.h"
#include "openfx/host_sim/suites.h"

#include <cstdarg>
#include <cstdio>

#include "ofxMessage.h"

namespace tavix::openfx::host_sim {
namespace {

OfxStatus Message(void*, const char* type, const char* id, const char* format, ...) {
  if (Host::Current().Fail()) return kOfxStatFailed;
  if (format == nullptr) return kOfxStatErrBadHandle;
  std::fprintf(stderr, "[%s %s] ", type ? type : "", id ? id : "");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return kOfxStatOK;
}
}  // namespace

const OfxMessageSuiteV1 kMessageSuite = {Message};

}  // namespace tavix::openfx::host_sim
