// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Checks of the Windows build (the `windows` preset, cross-compiled with MinGW-w64), run from the
// Linux build: the .aex is installable as it is (it imports only DLLs that ship with Windows and
// exports exactly the two entry points), under Wine it renders bit for bit what the Linux
// library renders (tavix_hostcheck's reports of both builds are equal), and it can be loaded and
// unloaded again and again without using more memory.
//
// A missing Windows build, a missing MinGW objdump, a missing Wine or a Wine that cannot start
// skips the affected tests with the reason; it never passes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "tests/windows/windows_test_support.h"

namespace {

using namespace tavix::windows_test;

const std::string kObjdump = TAVIX_MINGW_OBJDUMP;
const std::string kWrestool = TAVIX_WRESTOOL;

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
  enum { None, Addresses, Names } table = None;
  const std::regex address_line(R"(^\s*\[\s*\d+\] \+base\[\s*\d+\] [0-9a-fA-F]+ .*$)");
  const std::regex name_line(R"(^\s*\[\s*\d+\] (\S+)\s*$)");
  for (const std::string& line : Lines(headers)) {
    std::smatch m;
    if (line.find("Export Address Table") != std::string::npos) {
      table = Addresses;
    } else if (line.find("[Ordinal/Name Pointer] Table") != std::string::npos) {
      table = Names;
    } else if (line.find_first_not_of(" \t\r") == std::string::npos) {
      table = None;
    } else if (table == Addresses && std::regex_match(line, address_line)) {
      ++exports.addresses;
    } else if (table == Names && std::regex_match(line, m, name_line)) {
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

// One node of a version resource (VS_VERSIONINFO and the StringFileInfo, StringTable, String,
// VarFileInfo and Var below it): wLength, wValueLength, wType (1: text, counted in UTF-16
// units), the key in UTF-16 ending in NUL, padding to 4 bytes, the value, padding, the children.
struct VersionNode {
  std::string key;
  std::string value;  // the bytes of a binary value; a text value in ASCII, without its NUL
  std::vector<VersionNode> children;

  const VersionNode* Child(const std::string& wanted) const {
    for (const VersionNode& child : children) {
      if (child.key == wanted) return &child;
    }
    return nullptr;
  }
};

std::uint32_t Little(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// Reads the node at `at`, which must end by `end`, into `node`: where the node ends, or 0 when
// the bytes do not form one.
std::size_t ReadVersionNode(const std::string& data, std::size_t at, std::size_t end,
                            VersionNode& node) {
  const auto align = [](std::size_t offset) { return (offset + 3) & ~std::size_t{3}; };
  if (at + 6 > end) return 0;
  const std::size_t node_end = at + Little(data, at, 2);
  const std::size_t value_length = Little(data, at + 2, 2);
  const bool text = Little(data, at + 4, 2) == 1;
  if (node_end < at + 6 || node_end > end) return 0;
  std::size_t i = at + 6;
  for (; i + 2 <= node_end && Little(data, i, 2) != 0; i += 2) {
    node.key += static_cast<char>(Little(data, i, 2));
  }
  i = align(i + 2);
  const std::size_t value_end = i + (text ? 2 * value_length : value_length);
  if (value_end > node_end) return 0;
  for (; i < value_end; i += text ? 2 : 1) {
    if (!text) {
      node.value += data[i];
    } else if (Little(data, i, 2) != 0) {
      node.value += static_cast<char>(Little(data, i, 2));
    }
  }
  for (i = align(value_end); i < node_end;) {
    VersionNode child;
    const std::size_t child_end = ReadVersionNode(data, i, node_end, child);
    if (child_end == 0) return 0;
    node.children.push_back(child);
    i = align(child_end);
  }
  return node_end;
}

// The version resource of a shipped file, read back from the built file with wrestool (icoutils),
// holds the identity's version in its fixed part and in its strings, with the identity's names.
void ExpectVersionResource(const std::string& shipped) {
  const fs::path raw = fs::path(kWorkDir) / "version-resource.bin";
  const fs::path err = fs::path(kWorkDir) / "version-resource.err";
  fs::create_directories(kWorkDir);
  ASSERT_EQ(Shell(Quote(kWrestool) + " --extract --raw --type=16 " + Quote(shipped), raw, err), 0)
      << ReadFile(err);
  const std::string data = ReadFile(raw);
  VersionNode root;
  ASSERT_EQ(ReadVersionNode(data, 0, data.size(), root), Little(data, 0, 2))
      << "no version resource in " << shipped << " (" << data.size() << " bytes)";
  EXPECT_EQ(root.key, "VS_VERSION_INFO");

  namespace controls = tavix::controls;
  // VS_FIXEDFILEINFO: signature, structure version, file version (MS, LS), product version.
  ASSERT_EQ(root.value.size(), 52u);
  EXPECT_EQ(Little(root.value, 0, 4), 0xFEEF04BDu);
  const std::uint32_t high = controls::kVersionMajor << 16 | controls::kVersionMinor;
  const std::uint32_t low = controls::kVersionFix << 16;
  EXPECT_EQ(Little(root.value, 8, 4), high);
  EXPECT_EQ(Little(root.value, 12, 4), low);
  EXPECT_EQ(Little(root.value, 16, 4), high);
  EXPECT_EQ(Little(root.value, 20, 4), low);

  const std::string version = std::to_string(controls::kVersionMajor) + "." +
                              std::to_string(controls::kVersionMinor) + "." +
                              std::to_string(controls::kVersionFix);
  const VersionNode* file_info = root.Child("StringFileInfo");
  ASSERT_NE(file_info, nullptr);
  // English (United States), Unicode: the table and the translation that names it.
  const VersionNode* table = file_info->Child("040904B0");
  ASSERT_NE(table, nullptr);
  std::map<std::string, std::string> strings;
  for (const VersionNode& entry : table->children) strings[entry.key] = entry.value;
  EXPECT_EQ(strings["ProductName"], controls::kEffectName);
  EXPECT_EQ(strings["CompanyName"], controls::kEffectMaker);
  EXPECT_EQ(strings["FileVersion"], version);
  EXPECT_EQ(strings["ProductVersion"], version);
  EXPECT_EQ(strings["OriginalFilename"], fs::path(shipped).filename().string());
  EXPECT_NE(strings["FileDescription"].find(controls::kEffectName), std::string::npos);
  EXPECT_EQ(strings["LegalCopyright"].rfind("Copyright (C) ", 0), 0u);
  EXPECT_NE(strings["LegalCopyright"].find(controls::kEffectMaker), std::string::npos);
  const VersionNode* var_info = root.Child("VarFileInfo");
  ASSERT_NE(var_info, nullptr);
  ASSERT_NE(var_info->Child("Translation"), nullptr);
  EXPECT_EQ(var_info->Child("Translation")->value, std::string("\x09\x04\xB0\x04", 4));
  std::cout << "Version resource of " << fs::path(shipped).filename().string() << ":";
  for (const auto& [key, value] : strings) std::cout << "\n  " << key << " = " << value;
  std::cout << "\n";
}

TEST_F(PeFileTest, PluginCarriesTheVersionResourceOfTheIdentity) {
  if (kWrestool.empty()) GTEST_SKIP() << "wrestool not found (Debian package icoutils)";
  for (const std::string& file : {build_.aex, build_.ofx}) {
    SCOPED_TRACE(file);
    ExpectVersionResource(file);
  }
}

// Runs the Windows host check under Wine with a prefix of its own, and the Linux host check
// natively, against the two builds of the plug-in; the reports must be equal line for line.
class WineTest : public WindowsBuildTest {
 protected:
  void SetUp() override {
    WindowsBuildTest::SetUp();
    if (IsSkipped()) return;
    const std::string problem = wine_.Start(fs::path(kWorkDir) / "wineprefix");
    if (!problem.empty()) GTEST_SKIP() << problem;
  }

  WinePrefix wine_;
};

TEST_F(WineTest, WindowsPluginRendersBitForBitAsTheLinuxPlugin) {
  const std::vector<std::string> linux_lines = HostcheckReport(
      nullptr, kLinuxHostcheck, kLinuxPlugin, fs::path(kWorkDir) / "hostcheck-linux");
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> windows_lines = HostcheckReport(
      &wine_, build_.hostcheck, build_.aex, fs::path(kWorkDir) / "hostcheck-windows");
  std::cout << "Windows host check under Wine: "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s\n";
  ExpectEqualReports(linux_lines, windows_lines);
}

// The OpenFX bundle's Win64 binary, loaded by the Windows build of the OpenFX host simulation
// under Wine, renders what the Linux bundle renders (tavix_ofx_hostcheck's reports are equal).
TEST_F(WineTest, WindowsOfxBundleRendersBitForBitAsTheLinuxBundle) {
  const std::vector<std::string> linux_lines = HostcheckReport(
      nullptr, kLinuxOfxHostcheck, kLinuxOfx, fs::path(kWorkDir) / "ofx-hostcheck-linux");
  const std::vector<std::string> windows_lines = HostcheckReport(
      &wine_, build_.ofx_hostcheck, build_.ofx, fs::path(kWorkDir) / "ofx-hostcheck-windows");
  ExpectEqualReports(linux_lines, windows_lines);
  std::cout << "OpenFX renders compared: " << linux_lines.size() << " report lines\n";
}

// LoadLibrary and FreeLibrary 1,000 times with a render in between (tavix_hostcheck
// --load-unload): nothing fails, the library is really unloaded each time, and resident memory
// after the warm-up does not grow by the end. The figures are printed.
TEST_F(WineTest, WindowsPluginLoadsAndUnloadsWithoutGrowing) {
  const fs::path report = fs::path(kWorkDir) / "load-unload-windows.txt";
  const fs::path log = fs::path(kWorkDir) / "load-unload-windows";
  fs::remove(report);
  const auto start = std::chrono::steady_clock::now();
  const int status =
      wine_.Run(Quote(build_.hostcheck) + " --load-unload 1000 " + Quote(WindowsPath(build_.aex)) +
                    " " + Quote(WindowsPath(report)),
                log, 900);
  const std::string text = ReadFile(report);
  std::cout << "Load and unload under Wine ("
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s):\n"
            << text;
  EXPECT_EQ(status, 0) << ReadFile(log.string() + ".out") << ReadFile(log.string() + ".err");
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty()) << "no report from " << build_.hostcheck;
  EXPECT_EQ(lines.back(), "end failures=0");
}

}  // namespace
