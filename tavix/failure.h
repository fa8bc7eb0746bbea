// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The tool's errors: a message for the user, printed as "tavix: <message>", and the exit status
// that goes with it.
#pragma once

#include <stdexcept>
#include <string>

namespace tavix::cli {

// Exit statuses, listed in the help text.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // reading, writing, loading the plug-in or rendering failed
inline constexpr int kExitUsage = 2;    // the command line is wrong

// A failure to do what was asked: exit status kExitFailure.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// A command line that cannot be run as given (an unknown option, a value out of range, an output
// that would overwrite an input): exit status kExitUsage.
class UsageError : public Failure {
 public:
  using Failure::Failure;
};

// 'text' in single quotes, for messages: a path or an argument as the user gave it, with control
// characters written as escapes (\n, \t, \r, \xNN) so that every message stays one line.
inline std::string Quoted(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace tavix::cli
