// Checks of the Windows build (the `windows` preset, cross-compiled with MinGW-w64), run from the
// Linux build: the .aex is installable as it is (it imports only DLLs that ship with Windows and
// exports exactly the two entry points), under Wine it renders bit for bit what the Linux
// library renders (tavix_hostcheck's reports of both builds are equal), and it can be loaded and
// unloaded again and again without using more memory.
//
// A missing Windows build, a missing MinGW objdump, a missing Wine or a Wine that cannot start
// skips the affected tests with the reason; it never passes them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kWindowsBuildDir = TAVIX_WINDOWS_BUILD_DIR;
const std::string kObjdump = TAVIX_MINGW_OBJDUMP;
const std::string kWine = TAVIX_WINE;
const std::string kWineserver = TAVIX_WINESERVER;
const std::string kLinuxHostcheck = TAVIX_LINUX_HOSTCHECK;
const std::string kLinuxPlugin = TAVIX_LINUX_PLUGIN;
const std::string kLinuxOfxHostcheck = TAVIX_LINUX_OFX_HOSTCHECK;
const std::string kLinuxOfx = TAVIX_LINUX_OFX;
const std::string kWorkDir = TAVIX_WORK_DIR;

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

// Runs a shell command with its output going to `out` and its errors to `err`; the exit status.
int Shell(const std::string& command, const fs::path& out, const fs::path& err) {
  const int status =
      std::system((command + " >" + Quote(out.string()) + " 2>" + Quote(err.string())).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (status & 0x7f);
}

// What the Windows build wrote about itself (cmake/windows.cmake): "aex=", "hostcheck=", "ofx="
// (the OpenFX plug-in in its bundle) and "ofx_hostcheck=".
struct WindowsBuild {
  std::string aex, hostcheck, ofx, ofx_hostcheck, problem;
};

WindowsBuild FindWindowsBuild() {
  WindowsBuild build;
  const fs::path manifest = fs::path(kWindowsBuildDir) / "tavix_windows_build.txt";
  if (!fs::exists(manifest)) {
    build.problem = "no Windows build in " + kWindowsBuildDir +
                    " (cmake --preset windows && cmake --build --preset windows)";
    return build;
  }
  for (const std::string& line : Lines(ReadFile(manifest))) {
    if (line.rfind("aex=", 0) == 0) build.aex = line.substr(4);
    if (line.rfind("hostcheck=", 0) == 0) build.hostcheck = line.substr(10);
    if (line.rfind("ofx=", 0) == 0) build.ofx = line.substr(4);
    if (line.rfind("ofx_hostcheck=", 0) == 0) build.ofx_hostcheck = line.substr(14);
  }
  for (const std::string* file : {&build.aex, &build.hostcheck, &build.ofx, &build.ofx_hostcheck}) {
    if (file->empty() || !fs::exists(*file)) {
      build.problem = "the Windows build in " + kWindowsBuildDir + " is not built (" + *file + ")";
    }
  }
  return build;
}

// `objdump -p` of a PE file.
std::string PrivateHeaders(const std::string& file) {
  fs::create_directories(kWorkDir);
  const fs::path out = fs::path(kWorkDir) / "objdump.txt";
  const fs::path err = fs::path(kWorkDir) / "objdump.err";
  const int status = Shell(Quote(kObjdump) + " -p " + Quote(file), out, err);
  EXPECT_EQ(status, 0) << ReadFile(err);
  return ReadFile(out);
}

std::vector<std::string> ImportedDlls(const std::string& headers) {
  std::vector<std::string> dlls;
  const std::regex dll_line(R"(^\s*DLL Name: (\S+)\s*$)");
  for (const std::string& line : Lines(headers)) {
    std::smatch m;
    if (std::regex_match(line, m, dll_line)) dlls.push_back(m[1]);
  }
  return dlls;
}

struct Exports {
  std::vector<std::string> names;  // the name pointer table
  int addresses = 0;               // entries of the export address table, named or not
};

Exports ExportTable(const std::string& headers) {
  Exports exports;
  enum { kNone, kAddresses, kNames } table = kNone;
  const std::regex address_line(R"(^\s*\[\s*\d+\] \+base\[\s*\d+\] [0-9a-fA-F]+ .*$)");
  const std::regex name_line(R"(^\s*\[\s*\d+\] (\S+)\s*$)");
  for (const std::string& line : Lines(headers)) {
    std::smatch m;
    if (line.find("Export Address Table") != std::string::npos) {
      table = kAddresses;
    } else if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      table = kNames;
    } else if (line.find_first_not_of(" \t\r") == std::string::npos) {
      table = kNone;
    } else if (table == kAddresses && std::regex_match(line, address_line)) {
      ++exports.addresses;
    } else if (table == kNames && std::regex_match(line, m, name_line)) {
      exports.names.push_back(m[1]);
    }
  }
  return exports;
}

// DLLs that every 64-bit Windows has: the kernel, the system C runtime (msvcrt, or the universal
// CRT and its api-ms-win-crt forwarders) and the basic Win32 libraries. Not the MinGW runtime
// (libgcc_s_seh-1, libstdc++-6, libwinpthread-1), which users do not have.
bool ShipsWithWindows(std::string dll) {
  std::transform(dll.begin(), dll.end(), dll.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const char* const kSystem[] = {"kernel32.dll", "msvcrt.dll", "ucrtbase.dll",
                                        "ntdll.dll",    "user32.dll", "advapi32.dll"};
  return std::find(std::begin(kSystem), std::end(kSystem), dll) != std::end(kSystem) ||
         dll.rfind("api-ms-win-crt-", 0) == 0;
}

class WindowsBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = FindWindowsBuild();
    if (!build_.problem.empty()) GTEST_SKIP() << build_.problem;
  }
  WindowsBuild build_;
};

class PeFileTest : public WindowsBuildTest {
 protected:
  void SetUp() override {
    WindowsBuildTest::SetUp();
    if (IsSkipped()) return;
    if (kObjdump.empty()) GTEST_SKIP() << "x86_64-w64-mingw32-objdump not found";
  }
};

TEST_F(PeFileTest, PluginAndHostCheckImportOnlyDllsThatShipWithWindows) {
  for (const std::string& file : {build_.aex, build_.hostcheck, build_.ofx, build_.ofx_hostcheck}) {
    SCOPED_TRACE(file);
    const std::vector<std::string> dlls = ImportedDlls(PrivateHeaders(file));
    // Every Windows program needs the kernel; an empty list means the table was not read.
    EXPECT_TRUE(std::any_of(dlls.begin(), dlls.end(),
                            [](const std::string& d) { return d == "KERNEL32.dll"; }));
    for (const std::string& dll : dlls) {
      EXPECT_TRUE(ShipsWithWindows(dll)) << dll << " does not ship with Windows";
    }
    std::cout << fs::path(file).filename().string() << " imports:";
    for (const std::string& dll : dlls) std::cout << " " << dll;
    std::cout << " (" << fs::file_size(file) << " bytes)\n";
  }
}

TEST_F(PeFileTest, PluginExportsExactlyTheTwoEntryPointsUndecorated) {
  const std::pair<std::string, std::vector<std::string>> plugins[] = {
      {build_.aex, {"EffectMain", "PluginDataEntryFunction2"}},
      {build_.ofx, {"OfxGetNumberOfPlugins", "OfxGetPlugin"}},
  };
  for (const auto& [file, expected] : plugins) {
    SCOPED_TRACE(file);
    const Exports exports = ExportTable(PrivateHeaders(file));
    std::vector<std::string> names = exports.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    // No export by ordinal only.
    EXPECT_EQ(exports.addresses, 2);
  }
}

// Runs the Windows host check under Wine with a prefix of its own, and the Linux host check
// natively, against the two builds of the plug-in; the reports must be equal line for line.
class WineTest : public WindowsBuildTest {
 protected:
  void SetUp() override {
    WindowsBuildTest::SetUp();
    if (IsSkipped()) return;
    if (kWine.empty()) GTEST_SKIP() << "Wine not found (Debian package wine64)";
    prefix_ = fs::path(kWorkDir) / "wineprefix";
    fs::create_directories(prefix_);
    // Headless, quiet, and without the Mono and Gecko installers a new prefix would offer.
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEARCH", "win64", 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    // The first run of a prefix creates it; a Wine that cannot start is a skip, not a failure.
    const auto start = std::chrono::steady_clock::now();
    const fs::path out = fs::path(kWorkDir) / "wine-probe.txt";
    const fs::path err = fs::path(kWorkDir) / "wine-probe.err";
    const int status = Shell(Quote(kWine) + " cmd /c echo tavix-wine-ready", out, err);
    std::cout << "Wine start-up (prefix " << prefix_.string() << "): "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
              << " s\n";
    if (status != 0 || ReadFile(out).find("tavix-wine-ready") == std::string::npos) {
      GTEST_SKIP() << "Wine cannot start (" << kWine << ", status " << status
                   << "): " << ReadFile(err).substr(0, 2000);
    }
  }

  void TearDown() override {
    if (!kWineserver.empty() && !prefix_.empty()) {
      std::system((Quote(kWineserver) + " -k >/dev/null 2>&1").c_str());
    }
  }

  // Wine maps the Unix root to drive Z:.
  static std::string WindowsPath(const std::string& unix_path) {
    std::string path = "Z:" + fs::absolute(unix_path).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // Runs a Windows host check under Wine against the Windows build of a plug-in, and the Linux
  // host check natively against the Linux build; the reports must be equal line for line. The
  // files are named after `stem`.
  void ExpectEqualReports(const std::string& stem, const std::string& linux_check,
                          const std::string& linux_plugin, const std::string& windows_check,
                          const std::string& windows_plugin) {
    const fs::path linux_report = fs::path(kWorkDir) / (stem + "-linux.txt");
    const fs::path windows_report = fs::path(kWorkDir) / (stem + "-windows.txt");
    const fs::path linux_err = fs::path(kWorkDir) / (stem + "-linux.err");
    const fs::path windows_err = fs::path(kWorkDir) / (stem + "-windows.err");
    const fs::path console = fs::path(kWorkDir) / (stem + "-windows.out");
    fs::remove(linux_report);
    fs::remove(windows_report);

    EXPECT_EQ(
        Shell(Quote(linux_check) + " " + Quote(linux_plugin) + " " + Quote(linux_report.string()),
              fs::path(kWorkDir) / (stem + "-linux.out"), linux_err),
        0)
        << ReadFile(linux_report) << ReadFile(linux_err);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(
        Shell(Quote(kWine) + " " + Quote(windows_check) + " " + Quote(WindowsPath(windows_plugin)) +
                  " " + Quote(WindowsPath(windows_report.string())),
              console, windows_err),
        0)
        << ReadFile(windows_report) << ReadFile(console) << ReadFile(windows_err);
    std::cout << "Windows host check under Wine: "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
              << " s\n";

    const std::vector<std::string> linux_lines = Lines(ReadFile(linux_report));
    const std::vector<std::string> windows_lines = Lines(ReadFile(windows_report));
    ASSERT_FALSE(linux_lines.empty()) << "no report from " << linux_check;
    ASSERT_FALSE(windows_lines.empty()) << "no report from " << windows_check;
    EXPECT_EQ(linux_lines.back(), "end failures=0");
    EXPECT_EQ(windows_lines.back(), "end failures=0");

    // Every line that differs, side by side (an out-of-date Windows build shows up here too).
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

  fs::path prefix_;
};

TEST_F(WineTest, WindowsPluginRendersBitForBitAsTheLinuxPlugin) {
  ExpectEqualReports("hostcheck", kLinuxHostcheck, kLinuxPlugin, build_.hostcheck, build_.aex);
}

// The OpenFX bundle's Win64 binary, loaded by the Windows build of the OpenFX host simulation
// under Wine, renders what the Linux bundle renders (tavix_ofx_hostcheck's reports are equal).
TEST_F(WineTest, WindowsOfxBundleRendersBitForBitAsTheLinuxBundle) {
  ExpectEqualReports("ofx-hostcheck", kLinuxOfxHostcheck, kLinuxOfx, build_.ofx_hostcheck,
                     build_.ofx);
}

// LoadLibrary and FreeLibrary 1,000 times with a render in between (tavix_hostcheck
// --load-unload): nothing fails, the library is really unloaded each time, and resident memory
// after the warm-up does not grow by the end. The figures are printed.
TEST_F(WineTest, WindowsPluginLoadsAndUnloadsWithoutGrowing) {
  const fs::path report = fs::path(kWorkDir) / "load-unload-windows.txt";
  const fs::path console = fs::path(kWorkDir) / "load-unload-windows.out";
  const fs::path err = fs::path(kWorkDir) / "load-unload-windows.err";
  fs::remove(report);
  const auto start = std::chrono::steady_clock::now();
  const int status =
      Shell(Quote(kWine) + " " + Quote(build_.hostcheck) + " --load-unload 1000 " +
                Quote(WindowsPath(build_.aex)) + " " + Quote(WindowsPath(report.string())),
            console, err);
  const std::string text = ReadFile(report);
  std::cout << "Load and unload under Wine ("
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s):\n"
            << text;
  EXPECT_EQ(status, 0) << ReadFile(console) << ReadFile(err);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty()) << "no report from " << build_.hostcheck;
  EXPECT_EQ(lines.back(), "end failures=0");
}

}  // namespace
