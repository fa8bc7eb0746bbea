// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The one way the tool puts a file in place. An output that exists under its final name is
// always whole: its bytes go to a temporary file beside it, every write is checked, the file is
// flushed to disk and closed, and only then renamed over the final name, after which the folder
// is flushed too. On any failure the temporary file is removed and an earlier file of that name
// is left as it was. An earlier file is replaced as `cp` would overwrite it: a symbolic link is
// written through to the file it names, the file keeps its permission bits and (where allowed)
// its owner, and a file that may not be written is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavix::cli {

// A file being written in place of `path`: a temporary file beside it, ".STEM.tmp-XXXXXX.EXT" in
// the same folder (same extension, hidden; the stem shortened to keep the name within the
// file system's limit), with the permissions of the file it replaces or those a new file would
// get. Place() flushes it to disk, closes it, renames it over `path` and flushes the folder;
// until then, and whenever the object goes without Place(), the temporary file is removed and an
// earlier file of that name is left as it was. Every method throws Failure naming `path` and the
// reason, such as "no space left on device", except that a folder that cannot be flushed once the
// file is in place (one that may be written but not read) is only reported by Place().
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of `bytes` at `offset`, retrying short writes.
  void WriteAt(std::uint64_t offset, std::string_view bytes);
  // Returns "" once the folder is flushed too, else why it could not be ("permission denied"):
  // the file is in place all the same.
  [[nodiscard]] std::string Place();

 private:
  std::string target_, final_, path_;  // as given, links followed, the temporary file
  int fd_ = -1;
  int folder_fd_ = -1;  // opened before anything is written; -1 when it cannot be read
  int folder_error_ = 0;
  bool placed_ = false;
};

// Writes `bytes` to `path` through an OutputFile; returns what Place() returns.
[[nodiscard]] std::string WriteBytesAtomically(const std::string& path, std::string_view bytes);

// Removes the temporary file of a write under way when SIGINT, SIGTERM or SIGHUP arrives, then
// ends the process as the signal would have.
void RemoveTemporaryOutputOnSignals();

}  // namespace tavix::cli
