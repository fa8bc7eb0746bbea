// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Running the built tavix binary as a child process, and a file-size limit for the programs the
// tests start.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tavix_test {

using test_support::ReadBytes;
using test_support::RunProgram;
using test_support::RunResult;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// Runs tavix with `args`, as RunProgram does (test_support::RunProgram), in `working_folder`
// (empty: the tests' own).
RunResult RunTavix(const std::vector<std::string>& args, const std::string& stdout_path = "",
                   const std::string& working_folder = "");

// Runs tavix with `args` as the unprivileged user nobody (through setpriv), for what root is
// never refused. Only where the tests run as root.
RunResult RunTavixAsNobody(const std::vector<std::string>& args);

// While it lives, the programs started here (and this process) may make no file larger than
// `max_bytes`, as on a nearly full disk: a write beyond it fails with EFBIG, and SIGXFSZ is
// ignored so that the failure is reported instead of ending the program. Children keep both
// (limits and ignored signals survive exec).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t max_bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

// `a` followed by `b`.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b);

// Runs tavix with `args` and expects success with nothing on stdout or
// stderr (a failed expectation is reported to the running test).
void RunOk(const std::vector<std::string>& args);

}  // namespace tavix_test
