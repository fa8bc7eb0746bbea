// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix: tones image files and sequences from the command line with the QV Tavix engine.
//
// What a command was asked for (the listings of info, help and version) goes to stdout; progress
// and messages go to stderr. Exit statuses: failure.h.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tavix/commands.h"
#include "tavix/failure.h"
#include "tavix/options.h"
#include "tavix/output_file.h"
#include "tavix/toner.h"
#include "tools/vector_unit_setting.h"

namespace {

using namespace tavix::cli;

// A listing cut short (a full disk behind a redirection) is a failure, not a success.
void FlushStandardOutput() {
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw Failure("cannot write to standard output");
  }
}

}  // namespace

int main(int argc, char** argv) {
  RemoveTemporaryOutputOnSignals();
  if (const char* note = tavix::tools::UseVectorUnitFromEnvironment()) {
    std::cerr << "tavix: " << note << "\n";
  }
  Options options;
  try {
    options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::cerr << "tavix: " << failure.what() << "\n";
    return kExitUsage;
  }
  try {
    EngineToner toner(ThreadCount(options));
    const int status = RunCommand(options, toner);
    FlushStandardOutput();
    return status;
  } catch (const UsageError& error) {
    std::cerr << "tavix: " << error.what() << "\n";
    return kExitUsage;
  } catch (const Failure& failure) {
    std::cerr << "tavix: " << failure.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "tavix: internal error: " << error.what() << "\n";
  }
  return kExitFailure;
}
