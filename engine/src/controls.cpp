// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
// Reading a typed choice (keywords and shown texts compared without regard to ASCII case), and a
// control colour's channels by the 8-bit reading and writing rules.
#include "engine/controls.h"

#include "pixel_io.h"

namespace tavix::controls {
namespace {

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsKeyword(std::string_view typed, std::string_view keyword) {
  return std::equal(typed.begin(), typed.end(), keyword.begin(), keyword.end(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

int FindChoice(const Control& control, std::string_view typed) {
  for (std::size_t i = 0; i < control.choices.size(); ++i) {
    const Choice& choice = control.choices[i];
    if (IsKeyword(typed, choice.keyword) || IsKeyword(typed, choice.text)) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

double UnitOfByte(std::uint8_t byte) {
  return Encoding8::Read(byte);
}
std::uint8_t ByteOfUnit(double unit) {
  return Encoding8::Write(unit);
}
PackedColor ColourOfUnits(double red, double green, double blue) {
  return PackColor(ByteOfUnit(red), ByteOfUnit(green), ByteOfUnit(blue));
}
Rgb UnitsOfColour(PackedColor colour) {
  return {UnitOfByte(RedOf(colour)), UnitOfByte(GreenOf(colour)), UnitOfByte(BlueOf(colour))};
}

}  // namespace tavix::controls
