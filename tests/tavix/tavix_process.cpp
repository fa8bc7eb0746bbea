#include "tavix_process.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace tavix_test {

RunResult RunTavix(const std::vector<std::string>& args, const std::string& stdout_path) {
  // Under LeakSanitizer, ignore the one known leak inside OpenImageIO (see the file).
  const std::string suppressions = "print_suppressions=0:suppressions=" TAVIX_LSAN_SUPPRESSIONS;
  const char* lsan_options = std::getenv("LSAN_OPTIONS");
  return RunProgram(
      TAVIX_BIN, args, "",
      {"LSAN_OPTIONS=" + (lsan_options ? std::string(lsan_options) + ":" : "") + suppressions},
      stdout_path);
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

std::string PluginPath() {
  return TAVIX_PLUGIN;
}

}  // namespace tavix_test
