// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The report: one line per item, "FAILED " before a check that did not pass.
#pragma once

#include <string>
#include <vector>

namespace tavix::ae::hostcheck {

class Report {
 public:
  void Line(const std::string& line) { lines_.push_back(line); }
  void Check(bool ok, const std::string& line) {
    Line(ok ? line : "FAILED " + line);
    if (!ok) ++failures_;
  }
  int failures() const { return failures_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  int failures_ = 0;
};

}  // namespace tavix::ae::hostcheck
