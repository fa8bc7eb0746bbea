// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "tavix/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "tavix/failure.h"

namespace tavix::cli {
namespace {

namespace fs = std::filesystem;

// The temporary file of the write under way, for the signal handler.
char g_temporary[4096];
std::atomic<bool> g_has_temporary{false};

extern "C" void RemoveTemporaryAndExit(int signal) {
  if (g_has_temporary.load()) unlink(g_temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The system's text for `error`, to follow a colon: "no space left on device".
std::string Reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Failure CannotWrite(const std::string& path, int error) {
  return Failure("cannot write " + Quoted(path) + ": " + Reason(error));
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// As many as the system follows in a path before giving up (ELOOP).
constexpr int kMaxLinksFollowed = 40;

// `target` with the symbolic links on its final name followed: the file an output replaces.
fs::path Resolved(const std::string& target) {
  fs::path path(target);
  for (int hops = 0; hops < kMaxLinksFollowed; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  const fs::path path = Resolved(target);
  final_ = path.string();
  struct stat earlier {};
  const bool replacing = stat(final_.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode);
  if (replacing && ((earlier.st_mode & 0222) == 0 || access(final_.c_str(), W_OK) != 0)) {
    throw Failure("cannot write " + Quoted(target_) +
                  ": the file there is read-only; make it writable or remove it first");
  }

  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // Opened before anything is written: a folder that may be written but not read cannot be
  // flushed, which Place() then reports.
  folder_fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folder_error_ = errno;

  const std::string extension = path.extension().string();
  std::string stem = path.stem().string();
  constexpr std::size_t kAdded =
      std::string_view(".").size() + std::string_view(".tmp-XXXXXX").size();
  if (kAdded + stem.size() + extension.size() > NAME_MAX) {
    stem.resize(NAME_MAX > kAdded + extension.size() ? NAME_MAX - kAdded - extension.size() : 0);
  }
  path_ = (folder / ("." + stem + ".tmp-XXXXXX" + extension)).string();
  fd_ = mkstemps(path_.data(), static_cast<int>(extension.size()));
  if (fd_ < 0) throw CannotWrite(target_, errno);
  if (path_.size() < sizeof g_temporary) {
    std::memcpy(g_temporary, path_.c_str(), path_.size() + 1);
    g_has_temporary = true;
  }
  // mkstemps makes the file private; give it the owner and permissions of the file it replaces
  // (the owner only where this process may), or those a new file would get.
  if (replacing && fchown(fd_, earlier.st_uid, earlier.st_gid) != 0) {
    [[maybe_unused]] const int group_only = fchown(fd_, static_cast<uid_t>(-1), earlier.st_gid);
  }
  if (fchmod(fd_, replacing ? earlier.st_mode & 07777 : 0666 & ~CurrentUmask()) != 0) {
    const int error = errno;
    close(fd_);
    unlink(path_.c_str());
    g_has_temporary = false;
    throw CannotWrite(target_, error);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  if (folder_fd_ >= 0) close(folder_fd_);
  if (!placed_) unlink(path_.c_str());
  g_has_temporary = false;
}

void OutputFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw CannotWrite(target_, errno);
    if (written == 0) throw CannotWrite(target_, EIO);  // no progress and no reason given
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
}

// Delayed write errors surface in fsync or close; the folder is flushed so that the new name
// survives a crash.
std::string OutputFile::Place() {
  if (fsync(fd_) != 0) throw CannotWrite(target_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw CannotWrite(target_, errno);
  if (std::rename(path_.c_str(), final_.c_str()) != 0) throw CannotWrite(target_, errno);
  placed_ = true;
  g_has_temporary = false;
  if (folder_fd_ < 0) return Reason(folder_error_);
  // Some file systems cannot flush a folder (EINVAL); there the rename is all there is.
  if (fsync(folder_fd_) != 0 && errno != EINVAL) return Reason(errno);
  return "";
}

std::string WriteBytesAtomically(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.WriteAt(0, bytes);
  return file.Place();
}

void RemoveTemporaryOutputOnSignals() {
  std::signal(SIGINT, RemoveTemporaryAndExit);
  std::signal(SIGTERM, RemoveTemporaryAndExit);
  std::signal(SIGHUP, RemoveTemporaryAndExit);
}

}  // namespace tavix::cli
