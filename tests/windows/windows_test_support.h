// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// What the checks of the Windows build share: finding that build's files, running commands, and
// Wine prefixes of their own. The Windows build describes itself in tavix_windows_build.txt
// (cmake/windows.cmake); the tools' paths come from tests/windows/CMakeLists.txt.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavix::windows_test {

namespace fs = std::filesystem;

inline const std::string kWindowsBuildDir = TAVIX_WINDOWS_BUILD_DIR;
inline const std::string kWine = TAVIX_WINE;
inline const std::string kWineserver = TAVIX_WINESERVER;
inline const std::string kWorkDir = TAVIX_WORK_DIR;
inline const std::string kLinuxHostcheck = TAVIX_LINUX_HOSTCHECK;
inline const std::string kLinuxPlugin = TAVIX_LINUX_PLUGIN;
inline const std::string kLinuxOfxHostcheck = TAVIX_LINUX_OFX_HOSTCHECK;
inline const std::string kLinuxOfx = TAVIX_LINUX_OFX;

// The text quoted for the shell.
std::string Quote(const std::string& s);
std::string ReadFile(const fs::path& path);
std::vector<std::string> Lines(const std::string& text);

// Runs a shell command with its output going to `out` and its errors to `err`; the exit status.
int Shell(const std::string& command, const fs::path& out, const fs::path& err);

// What the Windows build wrote about itself: "aex=", "hostcheck=", "ofx=" (the OpenFX plug-in in
// its bundle), "ofx_hostcheck=" and, when it makes the
// installer, "msi=", "msi_settings=" and "msi_script=" (how to make it again, for another version
// or payload). `problem` says why the build cannot be used.
struct WindowsBuild {
  std::string aex, hostcheck, ofx, ofx_hostcheck, msi, msi_settings, msi_script, problem;
};
WindowsBuild FindWindowsBuild();

// A Wine prefix of its own, headless and quiet; its wineserver is stopped on destruction. Every
// run under Wine is bounded in time.
class WinePrefix {
 public:
  WinePrefix() = default;
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;
  ~WinePrefix();

  // Sets Wine's environment for a prefix in `folder` (created when missing) and starts Wine
  // there, which creates the prefix, and prints how long that took. Empty on success, or why
  // Wine cannot run.
  std::string Start(const fs::path& folder);

  // Runs `wine <arguments>` for at most `seconds`; its output and errors go to <log>.out and
  // <log>.err. The exit status (124 when it ran out of time).
  int Run(const std::string& arguments, const fs::path& log, int seconds = 300) const;

  // Waits until the wineserver has ended, which writes the registry to the prefix's .reg files.
  void Settle() const;

  const fs::path& folder() const { return folder_; }
  // The prefix's drive C:.
  fs::path DriveC() const { return folder_ / "drive_c"; }

 private:
  fs::path folder_;
};

// Wine maps the Unix root to drive Z:.
std::string WindowsPath(const fs::path& unix_path);

// Runs a host check on `plugin`, natively when `wine` is null, and expects it to succeed; the
// lines of its report <log>.txt (console output in <log>.out and <log>.err).
std::vector<std::string> HostcheckReport(const WinePrefix* wine, const std::string& hostcheck,
                                         const std::string& plugin, const fs::path& log);

// Expects two host check reports, of the Linux and a Windows plug-in, to be whole and equal line
// for line (an out-of-date Windows build shows up here too).
void ExpectEqualReports(const std::vector<std::string>& linux_lines,
                        const std::vector<std::string>& windows_lines);

}  // namespace tavix::windows_test
