// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Checks of the Windows installer that the windows preset makes (cmake/installer.cmake): what it
// says about itself, read back with msiinfo (msitools), and, under Wine, each in a new prefix of
// its own, where it installs the plug-in and the OpenFX bundle, that the installed plug-in renders
// as the build's own, that an upgrade replaces the installed version in place and a downgrade is
// refused, and that uninstalling leaves the prefix's files and registry as they were before.
//
// A missing installer, msiinfo or Wine, or a Wine that cannot start, skips the affected tests
// with the reason; it never passes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/controls.h"
#include "tests/windows/windows_test_support.h"

namespace {

using namespace tavix::windows_test;

const std::string kMsiinfo = TAVIX_MSIINFO;
const std::string kCmake = TAVIX_CMAKE;

std::string IdentityVersion() {
  namespace controls = tavix::controls;
  return std::to_string(controls::kVersionMajor) + "." + std::to_string(controls::kVersionMinor) +
         "." + std::to_string(controls::kVersionFix);
}

// The documented registry key where the host records its common plug-in folder, for one host
// version, and the folder its documentation names when there is none, under Common Files.
const std::string kHostKey = "HKLM\\SOFTWARE\\Adobe\\After Effects\\24.0";
const std::string kHostValue = "CommonPluginInstallPath";
const std::string kDefaultPluginFolder =
    "C:\\Program Files\\Common Files\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore";
// Where the OpenFX bundle goes (the common OpenFX folder), and its binary in it.
const std::string kOfxBundle = "C:\\Program Files\\Common Files\\OFX\\Plugins\\QV_Tavix.ofx.bundle";
const std::string kOfxBinary = kOfxBundle + "\\Contents\\Win64\\QV_Tavix.ofx";

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = FindWindowsBuild();
    if (!build_.problem.empty()) GTEST_SKIP() << build_.problem;
    if (build_.msi.empty() || !fs::exists(build_.msi)) {
      GTEST_SKIP() << "the Windows build makes no installer (wixl and msibuild: Debian packages "
                      "wixl, msitools)";
    }
    work_ = fs::path(kWorkDir) / "installer" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
  }

  // Runs msiinfo with `arguments`; the lines of its output (which end in CR LF or LF).
  std::vector<std::string> Msiinfo(const std::string& arguments) {
    const fs::path out = work_ / "msiinfo.out";
    const fs::path err = work_ / "msiinfo.err";
    EXPECT_EQ(Shell(Quote(kMsiinfo) + " " + arguments, out, err), 0) << ReadFile(err);
    std::vector<std::string> lines = Lines(ReadFile(out));
    for (std::string& line : lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return lines;
  }

  WindowsBuild build_;
  fs::path work_;
};

// The installer's summary and its product properties name the product, its maker and the
// identity's version, and its file is named after them.
TEST_F(InstallerTest, InstallerCarriesTheIdentity) {
  if (kMsiinfo.empty()) GTEST_SKIP() << "msiinfo not found (Debian package msitools)";
  namespace controls = tavix::controls;
  const std::string version = IdentityVersion();
  EXPECT_EQ(fs::path(build_.msi).filename().string(), "QV-Tavix-" + version + "-win64.msi");

  std::map<std::string, std::string> properties;
  for (const std::string& line : Msiinfo("export " + Quote(build_.msi) + " Property")) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) properties[line.substr(0, tab)] = line.substr(tab + 1);
  }
  EXPECT_EQ(properties["ProductName"], controls::kEffectName);
  EXPECT_EQ(properties["Manufacturer"], controls::kEffectMaker);
  EXPECT_EQ(properties["ProductVersion"], version);
  EXPECT_EQ(properties["ALLUSERS"], "1");  // per machine

  std::map<std::string, std::string> summary;
  for (const std::string& line : Msiinfo("suminfo " + Quote(build_.msi))) {
    const std::size_t colon = line.find(": ");
    if (colon != std::string::npos) summary[line.substr(0, colon)] = line.substr(colon + 2);
  }
  EXPECT_EQ(summary["Subject"], std::string(controls::kEffectName) + " " + version + " installer");
  EXPECT_EQ(summary["Author"], controls::kEffectMaker);
  EXPECT_EQ(summary["Comments"], controls::kEffectSummary);
  EXPECT_EQ(summary["Template"], "x64;1033");
  std::cout << "Installer " << fs::path(build_.msi).filename().string() << ": "
            << fs::file_size(build_.msi) << " bytes\n";
}

// A registry hive file of a Wine prefix (system.reg, user.reg): each value as "[key] line".
// Keys without values are left out, and so are the keys of the machine's devices under System\,
// which Wine writes anew at every start.
std::set<std::string> HiveValues(const fs::path& file) {
  std::set<std::string> values;
  std::string key;
  std::string pending;  // a value continued on the next line (ending in a backslash)
  for (const std::string& line : Lines(ReadFile(file))) {
    if (!pending.empty() || (!line.empty() && (line[0] == '"' || line[0] == '@'))) {
      pending += line;
      if (!pending.empty() && pending.back() == '\\') {
        pending.pop_back();
        continue;
      }
      if (key.rfind("[System\\\\", 0) != 0) values.insert(key + " " + pending);
      pending.clear();
    } else if (!line.empty() && line[0] == '[') {
      key = line.substr(0, line.find(']') + 1);
    }
  }
  return values;
}

// What an install may change in a prefix: the files and folders of drive C: outside Windows'
// own folders and the users' (temporary files, the installer cache), and the registry values.
struct PrefixState {
  std::set<std::string> paths;  // relative to drive C:, folders ending in '/'
  std::set<std::string> registry;
};

// The new install of the product in Programs and Features: DisplayVersion of each uninstall
// entry whose DisplayName is the product's.
std::vector<std::string> InstalledVersions(const fs::path& system_reg) {
  std::map<std::string, std::map<std::string, std::string>> entries;
  const std::string uninstall =
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\";
  for (const std::string& value : HiveValues(system_reg)) {
    if (value.rfind(uninstall, 0) != 0) continue;
    const std::size_t key_end = value.find("] ");
    const std::size_t equals = value.find("\"=\"", key_end);
    if (equals == std::string::npos || value.back() != '"') continue;
    const std::string name = value.substr(key_end + 3, equals - key_end - 3);
    entries[value.substr(0, key_end)][name] = value.substr(equals + 3, value.size() - equals - 4);
  }
  std::vector<std::string> versions;
  for (auto& [key, values] : entries) {
    if (values["DisplayName"] == tavix::controls::kEffectName) {
      versions.push_back(values["DisplayVersion"]);
    }
  }
  return versions;
}

class WineInstallerTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    if (IsSkipped()) return;
    const std::string problem = wine_.Start(work_ / "prefix");
    if (!problem.empty()) GTEST_SKIP() << problem;
  }

  // msiexec with `arguments`, silent, logging to <name>.log; its exit status.
  int Msiexec(const std::string& arguments, const std::string& name) {
    const fs::path log = work_ / name;
    const int status = wine_.Run(
        "msiexec " + arguments + " /qn /l*v " + Quote(WindowsPath(log.string() + ".log")), log);
    wine_.Settle();
    return status;
  }
  int Install(const fs::path& msi, const std::string& properties, const std::string& name) {
    return Msiexec("/i " + Quote(WindowsPath(msi)) + " " + properties, name);
  }
  int Uninstall(const std::string& name) {
    return Msiexec("/x " + Quote(WindowsPath(build_.msi)), name);
  }
  // The end of an msiexec log, for failure messages (Wine writes it in UTF-16).
  std::string LogTail(const std::string& name) {
    std::string text;
    for (const char c : ReadFile(work_ / (name + ".log"))) {
      if (c != '\0') text += c;
    }
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
  }

  // Sets, or with an empty folder deletes, the host's record of its common plug-in folder.
  void SetHostPluginFolder(const std::string& folder) {
    const std::string arguments = folder.empty()
                                      ? "reg delete " + Quote("HKLM\\SOFTWARE\\Adobe") + " /f"
                                      : "reg add " + Quote(kHostKey) + " /v " + kHostValue +
                                            " /t REG_SZ /d " + Quote(folder) + " /f";
    const fs::path log = work_ / "reg";
    const int status = wine_.Run(arguments, log);
    if (!folder.empty()) {
      EXPECT_EQ(status, 0) << ReadFile(log.string() + ".err");
    }
    wine_.Settle();
  }

  fs::path UnixPath(const std::string& windows_path) const {
    EXPECT_EQ(windows_path.rfind("C:\\", 0), 0u) << windows_path;
    std::string relative = windows_path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return wine_.DriveC() / relative;
  }

  PrefixState State() const {
    wine_.Settle();
    PrefixState state;
    const fs::path drive = wine_.DriveC();
    for (auto it = fs::recursive_directory_iterator(drive);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), drive).generic_string();
      if (it.depth() == 0 &&
          (relative == "windows" || relative == "users" || relative == "ProgramData")) {
        it.disable_recursion_pending();
        continue;
      }
      state.paths.insert(relative + (it->is_directory() ? "/" : ""));
    }
    for (const char* hive : {"system.reg", "user.reg"}) {
      const std::set<std::string> values = HiveValues(wine_.folder() / hive);
      state.registry.insert(values.begin(), values.end());
    }
    return state;
  }

  // Expects the prefix to be as `before`. Wine's Windows Installer leaves behind the empty folders
  // it created around the install folder and the OpenFX bundle's, which Windows removes: only
  // those may remain.
  void ExpectStateAsBefore(const PrefixState& before, const std::string& install_folder) {
    const PrefixState after = State();
    std::vector<std::string> folders;
    for (const std::string& installed : {install_folder, kOfxBundle + "\\Contents\\Win64"}) {
      folders.push_back(fs::relative(UnixPath(installed), wine_.DriveC()).generic_string() + "/");
    }
    std::vector<std::string> added, removed;
    std::set_difference(after.paths.begin(), after.paths.end(), before.paths.begin(),
                        before.paths.end(), std::back_inserter(added));
    std::set_difference(before.paths.begin(), before.paths.end(), after.paths.begin(),
                        after.paths.end(), std::back_inserter(removed));
    const auto holds_no_file = [&](const std::string& path) {
      for (const auto& entry : fs::recursive_directory_iterator(wine_.DriveC() / path)) {
        if (!entry.is_directory()) return false;
      }
      return true;
    };
    for (const std::string& path : added) {
      const bool around = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
        return path.back() == '/' && path != f && f.rfind(path, 0) == 0 && holds_no_file(path);
      });
      EXPECT_TRUE(around) << "left behind: " << path;
    }
    for (const std::string& path : removed) ADD_FAILURE() << "removed: " << path;

    std::vector<std::string> registry_added, registry_removed;
    std::set_difference(after.registry.begin(), after.registry.end(), before.registry.begin(),
                        before.registry.end(), std::back_inserter(registry_added));
    std::set_difference(before.registry.begin(), before.registry.end(), after.registry.begin(),
                        after.registry.end(), std::back_inserter(registry_removed));
    for (const std::string& value : registry_added)
      ADD_FAILURE() << "left in the registry: " << value;
    for (const std::string& value : registry_removed)
      ADD_FAILURE() << "removed from the registry: " << value;
    // Keys without values are not compared; none of the product's own may remain.
    for (const std::string& line : Lines(ReadFile(wine_.folder() / "system.reg"))) {
      EXPECT_EQ(line.find(tavix::controls::kEffectMaker), std::string::npos) << line;
    }
  }

  // Expects exactly the build's .aex in `install_folder`, with the licence and the notices.
  void ExpectInstalledPlugin(const std::string& install_folder) {
    const fs::path folder = UnixPath(install_folder);
    std::vector<std::string> files;
    if (fs::is_directory(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
      }
    }
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files,
              (std::vector<std::string>{"LICENSE", "QV_Tavix.aex", "THIRD-PARTY-NOTICES.md"}))
        << "in " << folder;
    EXPECT_EQ(ReadFile(folder / "QV_Tavix.aex"), ReadFile(build_.aex))
        << "the installed plug-in is not the build's";
    EXPECT_EQ(ReadFile(folder / "LICENSE"), ReadFile(TAVIX_LICENSE_FILE));
    EXPECT_EQ(ReadFile(folder / "THIRD-PARTY-NOTICES.md"), ReadFile(TAVIX_NOTICES_FILE));
  }

  // Expects the build's OpenFX plug-in in its bundle in the common OpenFX folder, or, when it is
  // not to be `installed`, none there (Wine may leave empty folders: see ExpectStateAsBefore).
  void ExpectInstalledOpenFx(bool installed) {
    if (!installed) {
      EXPECT_FALSE(fs::exists(UnixPath(kOfxBinary))) << "the OpenFX plug-in was installed";
      return;
    }
    ASSERT_TRUE(fs::exists(UnixPath(kOfxBinary))) << "no OpenFX plug-in at " << kOfxBinary;
    EXPECT_EQ(ReadFile(UnixPath(kOfxBinary)), ReadFile(build_.ofx))
        << "the installed OpenFX plug-in is not the build's";
  }

  WinePrefix wine_;
};

// Where the plug-in goes: the host's recorded folder, the documented default without one, and a
// folder given on the command line over both; "QV Tavix" in it, each time. The OpenFX bundle goes
// into the common OpenFX folder unless its feature is left out. Each install is removed again,
// and the prefix is then as it was before it.
TEST_F(WineInstallerTest, InstallsWhereToldAndUninstallsToTheStateBefore) {
  struct Case {
    const char* name;
    std::string host_folder;   // recorded by the host, or none
    std::string command_line;  // PLUGINFOLDER given to msiexec, or none
    std::string expected;      // where the plug-in goes
    bool openfx = true;        // the OpenFX feature installed (else only the other, ADDLOCAL=)
  };
  const Case cases[] = {
      {"no host record", "", "", kDefaultPluginFolder},
      {"host record", "C:\\Host Plug-ins\\MediaCore", "", "C:\\Host Plug-ins\\MediaCore"},
      {"command line", "", "C:\\Chosen Plug-ins", "C:\\Chosen Plug-ins"},
      {"command line over host record", "C:\\Host Plug-ins\\MediaCore", "C:\\Chosen Plug-ins",
       "C:\\Chosen Plug-ins"},
      {"without OpenFX", "", "", kDefaultPluginFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHostPluginFolder(c.host_folder);
    const PrefixState before = State();
    std::string properties = c.command_line.empty() ? "" : "PLUGINFOLDER=" + Quote(c.command_line);
    if (!c.openfx) properties += " ADDLOCAL=AfterEffectsPlugin";
    ASSERT_EQ(Install(build_.msi, properties, "install"), 0) << LogTail("install");
    const std::string install_folder = c.expected + "\\QV Tavix";
    ExpectInstalledPlugin(install_folder);
    ExpectInstalledOpenFx(c.openfx);
    EXPECT_EQ(InstalledVersions(wine_.folder() / "system.reg"),
              std::vector<std::string>{IdentityVersion()});

    ASSERT_EQ(Uninstall("uninstall"), 0) << LogTail("uninstall");
    EXPECT_FALSE(fs::exists(UnixPath(install_folder)));
    ExpectInstalledOpenFx(false);
    EXPECT_TRUE(InstalledVersions(wine_.folder() / "system.reg").empty());
    ExpectStateAsBefore(before, install_folder);
  }
}

// The installed plug-in, loaded from where the installer put it by the Windows host check,
// renders what the Linux build renders, as the build's own .aex does (tests of the Windows build).
TEST_F(WineInstallerTest, InstalledPluginRendersAsTheBuild) {
  SetHostPluginFolder("C:\\Host Plug-ins\\MediaCore");
  ASSERT_EQ(Install(build_.msi, "", "install"), 0) << LogTail("install");
  const fs::path installed = UnixPath("C:\\Host Plug-ins\\MediaCore\\QV Tavix\\QV_Tavix.aex");
  ASSERT_TRUE(fs::exists(installed));
  ExpectEqualReports(HostcheckReport(nullptr, kLinuxHostcheck, kLinuxPlugin, work_ / "linux"),
                     HostcheckReport(&wine_, build_.hostcheck, installed, work_ / "installed"));
}

// An older version installed into a folder of the user's is replaced by this one in place: one
// entry in Programs and Features, this build's files in the same folders. Going back to the older
// one is refused and changes nothing; uninstalling leaves the prefix as before.
TEST_F(WineInstallerTest, UpgradeReplacesTheOlderVersionInPlace) {
  // The older version: the same installer, made for version 0.9.0 around different files.
  const fs::path old_dir = work_ / "old";
  const fs::path old_bundle = old_dir / "QV_Tavix.ofx.bundle";
  fs::create_directories(old_bundle / "Contents" / "Win64");
  const fs::path old_aex = old_dir / "QV_Tavix.aex";
  { std::ofstream(old_aex) << "an older build of the plug-in\n"; }
  const fs::path old_ofx = old_bundle / "Contents" / "Win64" / "QV_Tavix.ofx";
  { std::ofstream(old_ofx) << "an older build of the OpenFX plug-in\n"; }
  const fs::path old_msi = old_dir / "QV-Tavix-0.9.0-win64.msi";
  const fs::path log = work_ / "build-old";
  ASSERT_EQ(Shell(Quote(kCmake) + " -DSETTINGS=" + Quote(build_.msi_settings) +
                      " -DVERSION=0.9.0 -DAEX=" + Quote(old_aex.string()) +
                      " -DBUNDLE=" + Quote(old_bundle.string()) +
                      " -DOUTPUT=" + Quote(old_msi.string()) + " -P " + Quote(build_.msi_script),
                  log.string() + ".out", log.string() + ".err"),
            0)
      << ReadFile(log.string() + ".out") << ReadFile(log.string() + ".err");

  const std::string folder = "C:\\Chosen Plug-ins";
  const std::string install_folder = folder + "\\QV Tavix";
  const PrefixState before = State();
  ASSERT_EQ(Install(old_msi, "PLUGINFOLDER=" + Quote(folder), "install-old"), 0)
      << LogTail("install-old");
  ASSERT_EQ(ReadFile(UnixPath(install_folder + "\\QV_Tavix.aex")), ReadFile(old_aex));
  ASSERT_EQ(ReadFile(UnixPath(kOfxBinary)), ReadFile(old_ofx));
  EXPECT_EQ(InstalledVersions(wine_.folder() / "system.reg"), std::vector<std::string>{"0.9.0"});

  ASSERT_EQ(Install(build_.msi, "", "upgrade"), 0) << LogTail("upgrade");
  ExpectInstalledPlugin(install_folder);
  ExpectInstalledOpenFx(true);
  EXPECT_EQ(InstalledVersions(wine_.folder() / "system.reg"),
            std::vector<std::string>{IdentityVersion()});

  EXPECT_NE(Install(old_msi, "", "downgrade"), 0) << "installing the older version over this one";
  ExpectInstalledPlugin(install_folder);
  ExpectInstalledOpenFx(true);
  EXPECT_EQ(InstalledVersions(wine_.folder() / "system.reg"),
            std::vector<std::string>{IdentityVersion()});

  ASSERT_EQ(Uninstall("uninstall"), 0) << LogTail("uninstall");
  ExpectStateAsBefore(before, install_folder);
}

}  // namespace
