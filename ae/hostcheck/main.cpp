// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// tavix_hostcheck's command line (checks.h says what it checks) and the report's output.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "ae/hostcheck/checks.h"
#include "ae/hostcheck/report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using tavix::ae::hostcheck::Report;
using tavix::ae::hostcheck::Run;
using tavix::ae::hostcheck::RunLoadUnload;

int main(int argc, char** argv) {
  const bool load_unload = argc >= 2 && std::string(argv[1]) == "--load-unload";
  const int first = load_unload ? 3 : 1;  // index of the library argument
  int cycles = 0;
  if (load_unload && argc >= 3) cycles = std::atoi(argv[2]);
  if (argc < first + 1 || argc > first + 2 || (load_unload && cycles < 1)) {
    std::fprintf(
        stderr,
        "usage: tavix_hostcheck <plug-in library> [<report file>]\n"
        "       tavix_hostcheck --load-unload <cycles> <plug-in library> [<report file>]\n");
    return 2;
  }
  const std::string plugin_path = argv[first];
  const char* report_path = argc == first + 2 ? argv[first + 1] : nullptr;
  Report report;
  int status = 2;
  try {
    status = load_unload ? RunLoadUnload(plugin_path, cycles, report) : Run(plugin_path, report);
  } catch (const std::exception& e) {
    report.Check(false, std::string("exception ") + e.what());
  }
  if (status == 0 && report.failures() != 0) status = 1;
  report.Line("end failures=" + std::to_string(report.failures()));

  std::FILE* file = stdout;
  if (report_path != nullptr) {
    file = std::fopen(report_path, "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "tavix_hostcheck: cannot write %s\n", report_path);
      return 2;
    }
  } else {
#ifdef _WIN32
    // Lines end in "\n" on every platform, so that reports compare byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
  }
  for (const std::string& line : report.lines()) std::fprintf(file, "%s\n", line.c_str());
  if (file != stdout) std::fclose(file);
  return status;
}
