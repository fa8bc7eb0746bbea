// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Reads values from a fuzzer's input bytes, front to back. Once the bytes run out every read gives
// zero, so any input, however short, decodes to a complete case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

namespace tavix::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next sizeof(T) bytes as a T (little-endian, as stored); zero bytes past the end.
  template <typename T>
  T Take() {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char bytes[sizeof(T)] = {};
    const std::size_t n = sizeof(T) < remaining() ? sizeof(T) : remaining();
    if (n > 0) std::memcpy(bytes, data_ + used_, n);
    used_ += n;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  // A number in [0, count), count > 0.
  std::uint32_t Below(std::uint32_t count) { return Take<std::uint32_t>() % count; }
  // A number in [low, high].
  std::int64_t InRange(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    const std::uint64_t v = Take<std::uint64_t>();
    return low + static_cast<std::int64_t>(span == 0 ? v : v % span);
  }
  bool Flag() { return (Take<std::uint8_t>() & 1) != 0; }

  // A double of an interesting kind: any bit pattern, one of the special values, or a value in
  // [low, high]. The kinds the raw bits rarely reach are given their own selector values.
  double Double(double low, double high) {
    switch (Take<std::uint8_t>() % 8) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return std::numeric_limits<double>::infinity();
      case 2:
        return -std::numeric_limits<double>::infinity();
      case 3:
        return Take<double>();
      case 4:
        return static_cast<double>(Take<std::int32_t>());
      default:
        return low + (high - low) * (Take<std::uint32_t>() / 4294967295.0);
    }
  }

  // Up to `max` bytes (fewer when the input runs out).
  std::string Bytes(std::size_t max) {
    const std::size_t n = max < remaining() ? max : remaining();
    std::string s(reinterpret_cast<const char*>(data_ + used_), n);
    used_ += n;
    return s;
  }
  // A string that ends at the next zero byte or at `max` bytes.
  std::string String(std::size_t max) {
    std::string s;
    while (s.size() < max && remaining() > 0) {
      const char c = static_cast<char>(data_[used_++]);
      if (c == '\0') break;
      s += c;
    }
    return s;
  }

  std::size_t remaining() const { return size_ - used_; }
  bool empty() const { return remaining() == 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace tavix::fuzz
