// Stand-in for the host SDK's basic types. Only what this project uses is declared; sizes and
// field offsets match the host on 64-bit Windows (and 64-bit Linux) and are pinned by
// static_asserts in layout_checks.h.
#pragma once

#include <cstdint>

typedef std::int32_t A_long;
typedef std::uint32_t A_u_long;
typedef std::int16_t A_short;
typedef std::uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;
