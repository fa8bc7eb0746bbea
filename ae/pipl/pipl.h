// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// The effect's PiPL resource, encoded at compile time from the identity constants, byte for byte
// as the host's PiPL compiler lays it out for 64-bit Windows:
//
//   header   : u16 1, u32 version 0, u32 property count          (10 bytes)
//   property : vendor "8BIM", key, u32 id 0, u32 length, data    (data zero-padded to 4 bytes)
//
// Four-character codes are stored as the little-endian u32 whose big-endian bytes spell them,
// so they read reversed in the file ("8BIM" is stored "MIB8", "kind" is stored "dnik").
// Strings are Pascal strings (one length byte, the characters, no NUL) except the entry point,
// which is a C string with its NUL. The length field holds the padded size, except for eINF,
// whose 2-byte value is written with length 2 and still occupies 4 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ae/pipl/identity.h"

namespace tavix::ae::pipl {

constexpr std::uint32_t FourCC(std::string_view code) {
  return std::uint32_t{static_cast<unsigned char>(code[0])} << 24 |
         std::uint32_t{static_cast<unsigned char>(code[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(code[2])} << 8 |
         std::uint32_t{static_cast<unsigned char>(code[3])};
}

constexpr std::size_t PaddedTo4(std::size_t size) {
  return (size + 3) / 4 * 4;
}
constexpr std::size_t PascalSize(std::string_view s) {
  return PaddedTo4(1 + s.size());
}
constexpr std::size_t CStringSize(std::string_view s) {
  return PaddedTo4(s.size() + 1);
}

inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kPropertyHeaderSize = 16;
inline constexpr std::uint32_t kPropertyCount = 13;
inline constexpr std::uint32_t kVendor = FourCC("8BIM");

// Resource type, id and language under which the bytes are stored.
inline constexpr char kResourceType[] = "PiPL";
inline constexpr int kResourceId = 16000;
inline constexpr int kResourceLanguage = 1033;

// The resource's size: the header, then each property's header and its data as occupied.
inline constexpr std::size_t kSize =
    kHeaderSize + kPropertyCount * kPropertyHeaderSize + 4 /* kind */ +
    PascalSize(ae::identity::kDisplayName) + PascalSize(ae::identity::kCategory) +
    CStringSize(ae::identity::kEntryPointName) + 4 /* ePVR */ + 4 /* eSVR */ + 4 /* eVER */ +
    4 /* eINF */ + 4 /* eGLO */ + 4 /* eGL2 */ + PascalSize(ae::identity::kMatchName) +
    4 /* aeFL */ + PascalSize(ae::identity::kSupportUrl);

using Bytes = std::array<unsigned char, kSize>;

namespace detail {

class Writer {
 public:
  constexpr void U8(std::uint32_t v) { bytes_[at_++] = static_cast<unsigned char>(v & 0xFF); }
  constexpr void U16(std::uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  constexpr void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // Zero-pads the current property's data to a multiple of 4 bytes.
  constexpr void PadData() {
    while ((at_ - data_start_) % 4 != 0) U8(0);
  }

  constexpr void Header() {
    U16(1);
    U32(0);
    U32(kPropertyCount);
  }
  constexpr void PropertyHeader(std::string_view key, std::uint32_t length) {
    U32(kVendor);
    U32(FourCC(key));
    U32(0);
    U32(length);
    data_start_ = at_;
  }
  constexpr void FourCCProperty(std::string_view key, std::uint32_t code) {
    PropertyHeader(key, 4);
    U32(code);
  }
  constexpr void U32Property(std::string_view key, std::uint32_t value) {
    PropertyHeader(key, 4);
    U32(value);
  }
  constexpr void VersionProperty(std::string_view key, std::uint32_t major, std::uint32_t minor) {
    PropertyHeader(key, 4);
    U16(major);
    U16(minor);
  }
  constexpr void U16Property(std::string_view key, std::uint32_t value) {
    PropertyHeader(key, 2);
    U16(value);
    PadData();
  }
  constexpr void PascalProperty(std::string_view key, std::string_view s) {
    PropertyHeader(key, static_cast<std::uint32_t>(PascalSize(s)));
    U8(static_cast<std::uint32_t>(s.size()));
    for (const char c : s) U8(static_cast<unsigned char>(c));
    PadData();
  }
  constexpr void CStringProperty(std::string_view key, std::string_view s) {
    PropertyHeader(key, static_cast<std::uint32_t>(CStringSize(s)));
    for (const char c : s) U8(static_cast<unsigned char>(c));
    U8(0);
    PadData();
  }

  constexpr std::size_t Position() const { return at_; }
  constexpr const Bytes& Result() const { return bytes_; }

 private:
  Bytes bytes_{};
  std::size_t at_ = 0;
  std::size_t data_start_ = 0;
};

}  // namespace detail

static_assert(std::string_view(ae::identity::kDisplayName).size() <= 255 &&
                  std::string_view(ae::identity::kCategory).size() <= 255 &&
                  std::string_view(ae::identity::kMatchName).size() <= 255 &&
                  std::string_view(ae::identity::kSupportUrl).size() <= 255,
              "Pascal strings hold at most 255 characters");

// The complete resource: the header and the kPropertyCount properties in the host's order.
constexpr Bytes EncodePiPL() {
  namespace id = identity;
  detail::Writer w;
  w.Header();
  w.FourCCProperty("kind", static_cast<std::uint32_t>(id::kKind));
  w.PascalProperty("name", id::kDisplayName);
  w.PascalProperty("catg", id::kCategory);
  w.CStringProperty("8664", id::kEntryPointName);  // code entry point, 64-bit Windows
  w.VersionProperty("ePVR", static_cast<std::uint16_t>(id::kPiplVersionMajor),
                    static_cast<std::uint16_t>(id::kPiplVersionMinor));
  w.VersionProperty("eSVR", static_cast<std::uint32_t>(id::kApiMajor),
                    static_cast<std::uint32_t>(id::kApiMinor));
  w.U32Property("eVER", id::kMyVersion);
  w.U16Property("eINF", id::kInfoFlags);
  w.U32Property("eGLO", static_cast<std::uint32_t>(id::kOutFlags));
  w.U32Property("eGL2", static_cast<std::uint32_t>(id::kOutFlags2));
  w.PascalProperty("eMNA", id::kMatchName);
  w.U32Property("aeFL", static_cast<std::uint32_t>(id::kReservedInfoInResource));
  w.PascalProperty("eURL", id::kSupportUrl);
  if (w.Position() != kSize) throw "PiPL size mismatch";  // not a constant expression: fails
  return w.Result();
}

inline constexpr Bytes kPiPL = EncodePiPL();

}  // namespace tavix::ae::pipl
