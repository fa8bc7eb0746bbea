#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "failure.h"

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

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  const fs::path path(target);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string extension = path.extension().string();
  std::string name = ".";
  name.append(path.stem().string()).append(".tmp-XXXXXX").append(extension);
  path_ = (folder / name).string();
  folder_ = folder.string();
  fd_ = mkstemps(path_.data(), static_cast<int>(extension.size()));
  if (fd_ < 0) throw CannotWrite(target_, errno);
  if (path_.size() < sizeof g_temporary) {
    std::memcpy(g_temporary, path_.c_str(), path_.size() + 1);
    g_has_temporary = true;
  }
  // mkstemps makes the file private; give it the permissions a new file would get.
  if (fchmod(fd_, 0666 & ~CurrentUmask()) != 0) {
    const int error = errno;
    close(fd_);
    unlink(path_.c_str());
    g_has_temporary = false;
    throw CannotWrite(target_, error);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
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
void OutputFile::Place() {
  if (fsync(fd_) != 0) throw CannotWrite(target_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) throw CannotWrite(target_, errno);
  if (std::rename(path_.c_str(), target_.c_str()) != 0) throw CannotWrite(target_, errno);
  placed_ = true;
  g_has_temporary = false;
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Some file systems cannot flush a folder (EINVAL); there the rename is all there is.
  const bool flushed = folder >= 0 && (fsync(folder) == 0 || errno == EINVAL);
  const int error = errno;
  if (folder >= 0) close(folder);
  if (!flushed) {
    throw Failure(Quoted(target_) +
                  " is written but its folder could not be flushed to disk: " + Reason(error));
  }
}

void WriteBytesAtomically(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  file.WriteAt(0, bytes);
  file.Place();
}

void RemoveTemporaryOutputOnSignals() {
  std::signal(SIGINT, RemoveTemporaryAndExit);
  std::signal(SIGTERM, RemoveTemporaryAndExit);
  std::signal(SIGHUP, RemoveTemporaryAndExit);
}

}  // namespace tavix::cli
