// The one error type of the tool: a message for the user, printed as "tavix: <message>".
#pragma once

#include <stdexcept>
#include <string>

namespace tavix::cli {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// 'path' in single quotes, for messages.
inline std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

}  // namespace tavix::cli
