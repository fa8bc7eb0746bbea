// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/hostcheck/checksum.h"

namespace tavix::ae::hostcheck {
namespace {

// Produces the report's FNV-1a 64 checksums and fixed-width hexadecimal text. Both Checksum
// overloads feed a fresh hasher in order, and splitting the same bytes over several Add calls does
// not change the result.
class Fnv1a64 {
 public:
  void Add(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= data[i];
      hash_ *= 0x100000001b3ULL;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  // Fills from the right; higher digits that do not fit are dropped, so 0x1ab with two digits
  // gives "0xab".
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return "0x" + text;
}

std::uint64_t Checksum(const Bytes& bytes) {
  Fnv1a64 h;
  h.Add(bytes.data(), bytes.size());
  return h.value();
}

std::uint64_t Checksum(const ae::host_sim::Image& image) {
  Fnv1a64 h;
  // Pixel bytes only, so row padding never reaches the hash.
  const auto row_size =
      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.pixel_size());
  for (int y = 0; y < image.height(); ++y) {
    h.Add(static_cast<const unsigned char*>(image.Address(0, y)), row_size);
  }
  return h.value();
}

}  // namespace tavix::ae::hostcheck
