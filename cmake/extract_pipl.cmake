# Writes the PiPL bytes of the `.pipl` section of one object file to OUTPUT, exactly as the
# encoder laid them out:
#   cmake -DOBJCOPY=<objcopy> -DOBJECT=<object file> -DOUTPUT=<pipl.bin> -P extract_pipl.cmake
#
# The COFF assembler pads every section to a multiple of 4 bytes, and a PiPL is always 2 bytes
# past one (a 10-byte header, then properties of 16 bytes plus data padded to 4), so the section
# is longer than the resource. The true length is found by walking the header and the properties'
# own length fields; the bytes past it must be zero padding.
foreach(var OBJCOPY OBJECT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "extract_pipl.cmake: ${var} is not set")
  endif()
endforeach()

set(section_file "${OUTPUT}.section")
execute_process(
  COMMAND "${OBJCOPY}" -O binary --only-section=.pipl "${OBJECT}" "${section_file}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objcopy failed (${result}) on ${OBJECT}")
endif()

file(READ "${section_file}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")

# Little-endian unsigned number of `count` bytes at byte `offset`.
function(read_le out offset count)
  math(EXPR end "${offset} + ${count}")
  if(end GREATER size)
    message(FATAL_ERROR "PiPL section of ${OBJECT} ends inside a field at byte ${offset}")
  endif()
  set(value 0)
  math(EXPR i "${count} - 1")
  while(i GREATER_EQUAL 0)
    math(EXPR at "(${offset} + ${i}) * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "(${value} << 8) + 0x${byte}")
    math(EXPR i "${i} - 1")
  endwhile()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

read_le(version 0 2)
read_le(count 6 4)
if(NOT version EQUAL 1 OR count EQUAL 0)
  message(FATAL_ERROR "The .pipl section of ${OBJECT} does not start with a PiPL header "
                      "(version ${version}, ${count} properties)")
endif()

set(offset 10)
foreach(index RANGE 1 ${count})
  read_le(vendor ${offset} 4)
  if(NOT vendor EQUAL 0x3842494D)  # "8BIM" stored byte-reversed
    message(FATAL_ERROR "PiPL property ${index} of ${OBJECT} has no 8BIM vendor code")
  endif()
  math(EXPR length_at "${offset} + 12")
  read_le(length ${length_at} 4)
  math(EXPR offset "${offset} + 16 + ((${length} + 3) / 4) * 4")
  if(offset GREATER size)
    message(FATAL_ERROR "PiPL property ${index} of ${OBJECT} runs past the section")
  endif()
endforeach()

math(EXPR padding_at "${offset} * 2")
string(SUBSTRING "${hex}" ${padding_at} -1 padding)
if(NOT padding MATCHES "^(00)*$")
  message(FATAL_ERROR "The .pipl section of ${OBJECT} holds bytes after its ${count} properties")
endif()

execute_process(COMMAND head -c ${offset} "${section_file}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not write ${OUTPUT}")
endif()
file(REMOVE "${section_file}")
