// Running another program as a child process (posix_spawnp, no shell) with its output kept, and
// the scratch folder a test works in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace frei0r_test {

struct RunResult {
  bool exited = false;  // false: ended by a signal (a crash)
  int exit_code = -1;
  std::string out, err;
};

// Runs `program` (looked up on PATH unless it holds a slash) with `args`, the tests' own
// environment plus `environment` ("NAME=value", replacing a variable of that name), and stdin
// from /dev/null.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {});

// The full path of `program` on PATH; "" if it is not there.
std::string FindOnPath(const std::string& program);

// A fresh folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace frei0r_test
