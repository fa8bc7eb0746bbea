// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Running another program as a child process (posix_spawnp, no shell) with its output kept, and
// the scratch folder a test works in. Shared by the tests that drive tavix, ffmpeg and melt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct RunResult {
  bool exited = false;  // false: ended by a signal (a crash)
  int exit_code = -1;   // -1 when the child did not exit normally
  std::string out, err;
};

// Runs `program` (looked up on PATH unless it holds a slash) with `args` and stdin from
// /dev/null, in the folder `working_folder` (empty: the tests' own), with the tests' environment
// plus `environment` ("NAME=value", replacing a variable of that name). With `stdout_path`,
// stdout goes to that file (for example /dev/full) and `out` stays empty.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& working_folder = "",
                     const std::vector<std::string>& environment = {},
                     const std::string& stdout_path = "");

// The full path of `program` on PATH; "" if it is not there.
std::string FindOnPath(const std::string& program);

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

}  // namespace test_support
