# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Writes the PiPL bytes of the `.pipl` section of one object file to OUTPUT, exactly as the
# encoder laid them out:
#   cmake -DOBJCOPY=<objcopy> -DOBJECT=<object file> -DOUTPUT=<pipl.bin> -P extract_pipl.cmake
#
# The COFF assembler pads every section to a multiple of 4 bytes, so the section is longer than
# the resource. The object states the resource's length in its `.pipl_size` section (a
# little-endian 32-bit number, from the encoder); the bytes past that length must be zero padding.
# The layout of the resource itself is read only by ae/pipl/pipl_reader.h.
foreach(var OBJCOPY OBJECT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "extract_pipl.cmake: ${var} is not set")
  endif()
endforeach()

set(section_file "${OUTPUT}.section")
set(size_file "${OUTPUT}.size")
foreach(pair ".pipl=${section_file}" ".pipl_size=${size_file}")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 section)
  list(GET pair 1 file)
  execute_process(
    COMMAND "${OBJCOPY}" -O binary --only-section=${section} "${OBJECT}" "${file}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objcopy failed (${result}) copying ${section} out of ${OBJECT}")
  endif()
endforeach()

file(READ "${size_file}" size_hex HEX)
if(NOT size_hex MATCHES "^(..)(..)(..)(..)")
  message(FATAL_ERROR "${OBJECT} has no 4-byte .pipl_size section")
endif()
math(EXPR size "0x${CMAKE_MATCH_4}${CMAKE_MATCH_3}${CMAKE_MATCH_2}${CMAKE_MATCH_1}")

file(READ "${section_file}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR section_size "${hex_length} / 2")
if(size EQUAL 0 OR size GREATER section_size)
  message(FATAL_ERROR "The .pipl section of ${OBJECT} holds ${section_size} bytes, "
                      "not the ${size} of the resource")
endif()
math(EXPR padding_at "${size} * 2")
string(SUBSTRING "${hex}" ${padding_at} -1 padding)
if(NOT padding MATCHES "^(00)*$")
  message(FATAL_ERROR "The .pipl section of ${OBJECT} holds bytes after its ${size}-byte resource")
endif()

execute_process(COMMAND head -c ${size} "${section_file}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not write ${OUTPUT}")
endif()
file(REMOVE "${section_file}" "${size_file}")
