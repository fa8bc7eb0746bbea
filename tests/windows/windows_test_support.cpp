// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tavix::windows_test {

std::string Quote(const std::string& s) {
  std::string quoted = "'";
  for (const char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Shell(const std::string& command, const fs::path& out, const fs::path& err) {
  const int status =
      std::system((command + " >" + Quote(out.string()) + " 2>" + Quote(err.string())).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (status & 0x7f);
}

WindowsBuild FindWindowsBuild() {
  WindowsBuild build;
  const fs::path manifest = fs::path(kWindowsBuildDir) / "tavix_windows_build.txt";
  if (!fs::exists(manifest)) {
    build.problem = "no Windows build in " + kWindowsBuildDir +
                    " (cmake --preset windows && cmake --build --preset windows)";
    return build;
  }
  const std::pair<const char*, std::string*> fields[] = {{"aex=", &build.aex},
                                                         {"hostcheck=", &build.hostcheck},
                                                         {"ofx=", &build.ofx},
                                                         {"ofx_hostcheck=", &build.ofx_hostcheck},
                                                         {"msi=", &build.msi},
                                                         {"msi_settings=", &build.msi_settings},
                                                         {"msi_script=", &build.msi_script}};
  for (const std::string& line : Lines(ReadFile(manifest))) {
    for (const auto& [prefix, field] : fields) {
      if (line.rfind(prefix, 0) == 0) *field = line.substr(std::string(prefix).size());
    }
  }
  for (const std::string* file : {&build.aex, &build.hostcheck, &build.ofx, &build.ofx_hostcheck}) {
    if (file->empty() || !fs::exists(*file)) {
      build.problem = "the Windows build in " + kWindowsBuildDir + " is not built (" + *file + ")";
    }
  }
  return build;
}

WinePrefix::~WinePrefix() {
  if (!kWineserver.empty() && !folder_.empty()) {
    std::system((Quote(kWineserver) + " -k >/dev/null 2>&1").c_str());
  }
}

std::string WinePrefix::Start(const fs::path& folder) {
  if (kWine.empty()) return "Wine not found (Debian package wine64)";
  folder_ = folder;
  fs::create_directories(folder_);
  // Headless, quiet, and without the Mono and Gecko installers a new prefix would offer.
  setenv("WINEPREFIX", folder_.c_str(), 1);
  setenv("WINEARCH", "win64", 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // The first run of a prefix creates it; a Wine that cannot start is a skip, not a failure.
  const auto start = std::chrono::steady_clock::now();
  const fs::path probe = folder_.parent_path() / (folder_.filename().string() + "-probe");
  const int status = Run("cmd /c echo tavix-wine-ready", probe);
  std::cout << "Wine start-up (prefix " << folder_.string() << "): "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s\n";
  if (status != 0 ||
      ReadFile(probe.string() + ".out").find("tavix-wine-ready") == std::string::npos) {
    return "Wine cannot start (" + kWine + ", status " + std::to_string(status) +
           "): " + ReadFile(probe.string() + ".err").substr(0, 2000);
  }
  return "";
}

int WinePrefix::Run(const std::string& arguments, const fs::path& log, int seconds) const {
  return Shell(
      "timeout --kill-after=10 " + std::to_string(seconds) + " " + Quote(kWine) + " " + arguments,
      log.string() + ".out", log.string() + ".err");
}

void WinePrefix::Settle() const {
  if (!kWineserver.empty()) std::system((Quote(kWineserver) + " -w >/dev/null 2>&1").c_str());
}

std::string WindowsPath(const fs::path& unix_path) {
  std::string path = "Z:" + fs::absolute(unix_path).string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<std::string> HostcheckReport(const WinePrefix* wine, const std::string& hostcheck,
                                         const std::string& plugin, const fs::path& log) {
  const fs::path report = log.string() + ".txt";
  fs::remove(report);
  const int status =
      wine ? wine->Run(Quote(hostcheck) + " " + Quote(WindowsPath(plugin)) + " " +
                           Quote(WindowsPath(report)),
                       log)
           : Shell(Quote(hostcheck) + " " + Quote(plugin) + " " + Quote(report.string()),
                   log.string() + ".out", log.string() + ".err");
  EXPECT_EQ(status, 0) << ReadFile(report) << ReadFile(log.string() + ".out")
                       << ReadFile(log.string() + ".err");
  return Lines(ReadFile(report));
}

void ExpectEqualReports(const std::vector<std::string>& linux_lines,
                        const std::vector<std::string>& windows_lines) {
  ASSERT_FALSE(linux_lines.empty()) << "no report from the Linux host check";
  ASSERT_FALSE(windows_lines.empty()) << "no report from the Windows host check";
  EXPECT_EQ(linux_lines.back(), "end failures=0");
  EXPECT_EQ(windows_lines.back(), "end failures=0");

  // Every line that differs, side by side.
  std::ostringstream differences;
  int differing = 0;
  for (std::size_t i = 0; i < std::max(linux_lines.size(), windows_lines.size()); ++i) {
    const std::string l = i < linux_lines.size() ? linux_lines[i] : "(none)";
    const std::string w = i < windows_lines.size() ? windows_lines[i] : "(none)";
    if (l != w) {
      ++differing;
      differences << "  linux:   " << l << "\n  windows: " << w << "\n";
    }
  }
  EXPECT_EQ(differing, 0) << "of " << linux_lines.size() << " report lines, " << differing
                          << " differ:\n"
                          << differences.str();
}

}  // namespace tavix::windows_test
