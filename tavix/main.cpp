// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix: tones image files and sequences from the command line through the QV Tavix plug-in,
// loaded and driven by the host simulation exactly as the host application would.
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
#include "tools/vector_unit_setting.h"

namespace {

using namespace tavix::cli;

int Run(const Options& options) {
  switch (options.command) {
    case Command::Render:
      return RunRender(options);
    case Command::Ramp:
      return RunRamp(options);
    case Command::Lut:
      return RunLut(options);
    case Command::Info:
      return RunInfo(options);
    case Command::Demo:
      return RunDemo(options);
    case Command::Version:
      return RunVersion(options);
    case Command::Help:
      break;
  }
  std::cout << HelpText(options.arguments.empty() ? "" : options.arguments[0]);
  return kExitSuccess;
}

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
    const int status = Run(options);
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
