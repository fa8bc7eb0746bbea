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

// 'path' in single quotes, for messages.
inline std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

}  // namespace tavix::cli
