// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tests/tavix/tavix_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tavix_test {

namespace {

// Under LeakSanitizer, ignore the one known leak inside OpenImageIO (see the file).
std::string LsanOptions() {
  const std::string suppressions = "print_suppressions=0:suppressions=" TAVIX_LSAN_SUPPRESSIONS;
  const char* lsan_options = std::getenv("LSAN_OPTIONS");
  return "LSAN_OPTIONS=" + (lsan_options ? std::string(lsan_options) + ":" : "") + suppressions;
}

}  // namespace

RunResult RunTavix(const std::vector<std::string>& args, const std::string& stdout_path,
                   const std::string& working_folder) {
  return RunProgram(TAVIX_BIN, args, working_folder, {LsanOptions()}, stdout_path);
}

RunResult RunTavixAsNobody(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                      TAVIX_BIN};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram("setpriv", command, "", {LsanOptions()});
}

FileSizeLimit::FileSizeLimit(std::uint64_t max_bytes) {
  if (getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
  rlimit limit = saved_;
  limit.rlim_cur = static_cast<rlim_t>(max_bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, saved_handler_);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void RunOk(const std::vector<std::string>& args) {
  const RunResult result = RunTavix(args);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

}  // namespace tavix_test
