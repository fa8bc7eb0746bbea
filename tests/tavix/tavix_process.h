// Running the built tavix binary, or another program, as a child process (posix_spawn, no shell)
// and the scratch folder each test works in.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tavix_test {

struct RunResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out, err;
};

// Runs `program` (a path) with `args`, stdin /dev/null, in the folder `working_folder` (empty:
// the tests' own), with the tests' environment plus `environment` ("NAME=value" each). With
// `stdout_path`, stdout goes to that file (for example /dev/full) and `out` stays empty.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& working_folder = "",
                     const std::vector<std::string>& environment = {},
                     const std::string& stdout_path = "");

// Runs tavix with `args`, as RunProgram does.
RunResult RunTavix(const std::vector<std::string>& args, const std::string& stdout_path = "");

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

// The plug-in library the tests load (given explicitly with --plugin).
std::string PluginPath();

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Names of the entries, sorted (hidden ones included).
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace tavix_test
