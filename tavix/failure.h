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

// `text` with control characters written as escapes (\n, \t, \r, \xNN), so that a message
// holding text from outside stays one line.
inline std::string Escaped(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// A failure to do what was asked: exit status kExitFailure. Its message is escaped, so that
// text from outside quoted in it (a name read from a file, a library's error) keeps it one line.
class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(Escaped(message)) {}
};

// A command line that cannot be run as given (an unknown option, a value out of range, an output
// that would overwrite an input): exit status kExitUsage.
class UsageError : public Failure {
 public:
  using Failure::Failure;
};

// 'text' in single quotes and escaped, for messages: a path or an argument as the user gave it.
inline std::string Quoted(const std::string& text) {
  std::string quoted(1, '\'');  // not "'" + ...: GCC 12 then warns of an overlap that is none
  quoted += Escaped(text);
  quoted += '\'';
  return quoted;
}

}  // namespace tavix::cli
