# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause

# Compares the stand-in's enumerations with the SDK's, as listed in a table (TSV: header, enum,
# underlying, member, value; '#' lines are comments): the same enumerations, each declared in the
# same header with the same members in the same order, and each member with the SDK's value and
# type. An unnamed enumeration's underlying type follows from all of its members, so one member
# left out can change how every other one converts and which warnings it draws.
#
# -DTABLE    the SDK's table; when it is missing the check says "skipped" and passes
# -DSTANDIN  the stand-in's folder
# -DWORK     a scratch folder
# -DCOMPILER the C++ compiler that evaluates the members
# -DWINDOWS_COMPILER (optional) the 64-bit Windows one, whose long is 32 bits wide: it evaluates
#            them too, as 1L << 31 is negative there and positive on 64-bit Linux
# -DMUTANTS=ON also checks that the comparison fails on a stand-in with known faults.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${TABLE}")
  message("SDK enumeration table not found (${TABLE}): skipped")
  return()
endif()
set(COMPILERS ${COMPILER})
if(WINDOWS_COMPILER)
  list(APPEND COMPILERS ${WINDOWS_COMPILER})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(identifier "[A-Za-z_][A-Za-z0-9_]*")

# ---- The table ------------------------------------------------------------------------------
# Sets table_enums (keys e0, e1, ...) and, per key, <key>_header, <key>_name, <key>_underlying
# and <key>_members; per member, value_<member> (empty: the previous member's plus one). A value
# written with commas, as the pixel formats' four-character codes are, spans several rows: a row
# whose member is not a name carries the rest of the previous member's value.
file(STRINGS "${TABLE}" rows)
set(table_enums "")
set(last_enum "")
set(last_member "")
set(table_errors "")
foreach(row IN LISTS rows)
  if(row MATCHES "^#" OR row MATCHES "^header\t")
    continue()
  endif()
  if(NOT row MATCHES "^([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)$")
    string(APPEND table_errors "\n  a row without five columns: ${row}")
    continue()
  endif()
  set(header "${CMAKE_MATCH_1}")
  set(enum "${CMAKE_MATCH_2}")
  set(underlying "${CMAKE_MATCH_3}")
  set(member "${CMAKE_MATCH_4}")
  set(value "${CMAKE_MATCH_5}")
  if(NOT member MATCHES "^${identifier}$")
    if(last_member STREQUAL "" OR NOT value STREQUAL "")
      string(APPEND table_errors "\n  a member that is not a name: ${row}")
    else()
      string(APPEND value_${last_member} ",${member}")
    endif()
    continue()
  endif()
  if(NOT enum STREQUAL last_enum)
    list(LENGTH table_enums n)
    set(key e${n})
    list(APPEND table_enums ${key})
    set(${key}_header "${header}")
    set(${key}_name "${enum}")
    set(${key}_underlying "${underlying}")
    set(${key}_members "")
    set(last_enum "${enum}")
  endif()
  list(APPEND ${key}_members ${member})
  set(value_${member} "${value}")
  set(last_member ${member})
endforeach()
if(table_errors)
  message(FATAL_ERROR "The SDK's enumeration table cannot be read:${table_errors}")
endif()

# ---- A stand-in's enumerations --------------------------------------------------------------
# parse_standin(<folder> <prefix>): sets <prefix>_enums (keys s0, s1, ...) and, per key,
# <prefix>_<key>_header (file name), <prefix>_<key>_tag (empty when unnamed) and
# <prefix>_<key>_members, read from the `enum ... { ... }` blocks of every header.
function(parse_standin folder prefix)
  file(GLOB_RECURSE headers RELATIVE ${folder} ${folder}/*.h)
  list(SORT headers)
  set(keys "")
  foreach(header IN LISTS headers)
    file(READ ${folder}/${header} text)
    # Lists are ;-separated: keep the text's own semicolons out of the way.
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])enum[ \t\r\n]*(${identifier})?[ \t\r\n]*{[^}]*}"
           blocks "${text}")
    get_filename_component(file_name ${header} NAME)
    foreach(block IN LISTS blocks)
      string(REGEX MATCH "enum[ \t\r\n]*(${identifier})?[ \t\r\n]*{([^}]*)}" _ "${block}")
      set(tag "${CMAKE_MATCH_1}")
      set(body "${CMAKE_MATCH_2}")
      # Split at the commas outside parentheses.
      string(REPLACE "," ";" pieces "${body}")
      set(members "")
      set(item "")
      foreach(piece IN LISTS pieces)
        if(item STREQUAL "")
          set(item "${piece}")
        else()
          set(item "${item},${piece}")
        endif()
        string(REGEX MATCHALL "\\(" opened "${item}")
        string(REGEX MATCHALL "\\)" closed "${item}")
        list(LENGTH opened n_opened)
        list(LENGTH closed n_closed)
        if(n_opened GREATER n_closed)
          continue()
        endif()
        string(STRIP "${item}" item)
        if(item MATCHES "^(${identifier})")
          list(APPEND members ${CMAKE_MATCH_1})
        elseif(NOT item STREQUAL "")
          list(APPEND members "?${item}")
        endif()
        set(item "")
      endforeach()
      list(LENGTH keys n)
      set(key s${n})
      list(APPEND keys ${key})
      set(${prefix}_${key}_header "${file_name}" PARENT_SCOPE)
      set(${prefix}_${key}_tag "${tag}" PARENT_SCOPE)
      set(${prefix}_${key}_members "${members}" PARENT_SCOPE)
    endforeach()
  endforeach()
  set(${prefix}_enums "${keys}" PARENT_SCOPE)
endfunction()

# ---- The comparison -------------------------------------------------------------------------
# check_standin(<folder> <failures variable>): every difference between the stand-in in <folder>
# and the table, one line each.
function(check_standin folder out)
  parse_standin(${folder} st)
  set(failures "")
  set(matched "")
  set(checked_members "")
  foreach(e IN LISTS table_enums)
    set(members ${${e}_members})
    list(GET members 0 first)
    set(what "the enumeration of ${first} (${${e}_header})")
    set(found "")
    foreach(s IN LISTS st_enums)
      set(candidate ${st_${s}_members})
      if(candidate)
        list(GET candidate 0 candidate_first)
        if(candidate_first STREQUAL first)
          set(found ${s})
          break()
        endif()
      endif()
    endforeach()
    if(NOT found)
      string(APPEND failures "\n  ${what}: not declared, or does not begin with ${first}")
      continue()
    endif()
    list(APPEND matched ${found})
    set(standin_members ${st_${found}_members})
    if(NOT st_${found}_header STREQUAL ${e}_header)
      string(APPEND failures
             "\n  ${what}: declared in ${st_${found}_header}, not in ${${e}_header} as in the SDK")
    endif()
    if(NOT ${e}_name MATCHES "^\\(" AND NOT st_${found}_tag STREQUAL ${e}_name)
      string(APPEND failures "\n  ${what}: named '${st_${found}_tag}', not '${${e}_name}'")
    endif()
    set(missing ${members})
    list(REMOVE_ITEM missing ${standin_members})
    set(extra ${standin_members})
    list(REMOVE_ITEM extra ${members})
    if(missing)
      list(JOIN missing ", " text)
      string(APPEND failures "\n  ${what}: lacks the SDK's ${text}")
    endif()
    if(extra)
      list(JOIN extra ", " text)
      string(APPEND failures "\n  ${what}: holds ${text}, which the SDK's does not")
    endif()
    if(NOT missing AND NOT extra AND NOT standin_members STREQUAL members)
      string(APPEND failures "\n  ${what}: members in another order than the SDK's")
    endif()
    set(present ${members})
    if(missing)
      list(REMOVE_ITEM present ${missing})
    endif()
    list(APPEND checked_members ${present})
  endforeach()
  foreach(s IN LISTS st_enums)
    if(NOT s IN_LIST matched)
      set(members ${st_${s}_members})
      list(JOIN members ", " text)
      string(APPEND failures
             "\n  ${st_${s}_header} declares an enumeration the SDK does not have: ${text}")
    endif()
  endforeach()

  # The values and types, as the compiler sees them: the table's enumerations are declared again
  # in a namespace of their own, from the table's values, and each stand-in member must equal its
  # twin there, promote to the same type, and share its enumeration with the first member.
  set(cpp "#include <type_traits>\n")
  set(headers "")
  foreach(e IN LISTS table_enums)
    list(APPEND headers ${${e}_header})
  endforeach()
  list(REMOVE_DUPLICATES headers)
  foreach(header IN LISTS headers)
    string(APPEND cpp "#include \"${header}\"\n")
  endforeach()
  string(APPEND cpp [=[
// The pixel formats' four-character codes: the first character is the lowest byte.
constexpr unsigned long long TableFourcc(char a, char b, char c, char d) {
  return static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8 |
         static_cast<unsigned long long>(static_cast<unsigned char>(c)) << 16 |
         static_cast<unsigned long long>(static_cast<unsigned char>(d)) << 24;
}
static_assert(TableFourcc('a', 'r', 'g', 'b') == 0x62677261, "four-character code packing");
namespace table {
]=])
  foreach(e IN LISTS table_enums)
    if(${e}_name MATCHES "^\\(")
      string(APPEND cpp "enum {\n")
    else()
      string(APPEND cpp "enum ${${e}_name} {\n")
    endif()
    foreach(member IN LISTS ${e}_members)
      set(value "${value_${member}}")
      string(REPLACE "MAKE_PIXEL_FORMAT_FOURCC" "TableFourcc" value "${value}")
      if(value STREQUAL "")
        string(APPEND cpp "  ${member},\n")
      else()
        string(APPEND cpp "  ${member} = ${value},\n")
      endif()
    endforeach()
    string(APPEND cpp "};\n")
  endforeach()
  string(APPEND cpp "}  // namespace table\n")
  foreach(e IN LISTS table_enums)
    set(members ${${e}_members})
    list(GET members 0 first)
    foreach(member IN LISTS members)
      if(NOT member IN_LIST checked_members)
        continue()
      endif()
      string(APPEND cpp
        "static_assert(static_cast<long long>(::${member}) == "
        "static_cast<long long>(table::${member}), \"${member}: not the SDK's value\");\n"
        "static_assert(std::is_same_v<decltype(+::${member}), decltype(+table::${member})>, "
        "\"${member}: promotes to another type than the SDK's\");\n"
        "static_assert(std::is_same_v<decltype(::${member}), decltype(::${first})>, "
        "\"${member}: not in the enumeration of ${first}\");\n")
    endforeach()
    if(NOT ${e}_underlying STREQUAL "" AND first IN_LIST checked_members)
      string(APPEND cpp
        "static_assert(std::is_same_v<std::underlying_type_t<decltype(::${first})>, "
        "${${e}_underlying}>, \"${first}: not the SDK's underlying type\");\n")
    endif()
  endforeach()
  get_filename_component(name ${folder} NAME)
  set(source ${WORK}/${name}_enums.cpp)
  file(WRITE ${source} "${cpp}")
  foreach(compiler IN LISTS COMPILERS)
    execute_process(
      COMMAND ${compiler} -std=c++20 -fsyntax-only -I${folder} -I${folder}/SP ${source}
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      get_filename_component(compiler_name ${compiler} NAME)
      string(REGEX MATCHALL "[^\n]*error:[^\n]*" errors "${output}")
      list(JOIN errors "\n    " errors)
      string(APPEND failures "\n  with ${compiler_name}:\n    ${errors}")
    endif()
  endforeach()
  set(${out} "${failures}" PARENT_SCOPE)
endfunction()

check_standin(${STANDIN} failures)
if(failures)
  message(FATAL_ERROR "The stand-in's enumerations differ from the SDK's:${failures}")
endif()
set(member_count 0)
foreach(e IN LISTS table_enums)
  list(LENGTH ${e}_members n)
  math(EXPR member_count "${member_count} + ${n}")
endforeach()
list(LENGTH table_enums enum_count)
list(LENGTH COMPILERS compiler_count)
message("${enum_count} enumerations, ${member_count} members: as the SDK's, "
        "checked with ${compiler_count} compiler(s)")

if(NOT MUTANTS)
  return()
endif()
# ---- The comparison itself ------------------------------------------------------------------
# Each case copies the stand-in, makes one change in one header, and expects the comparison to
# fail with a given text: <name> <header> <text to replace> <replacement> <expected failure>
# (<semicolon> stands for a semicolon, which would split the list).
set(cases
  "member_left_out" "AE_Effect.h"
  "PF_ParamFlag_RESERVED4 = 1 << 11,\n  PF_ParamFlags_ALL = 0xFFFFFFFF"
  "PF_ParamFlag_RESERVED4 = 1 << 11"
  "lacks the SDK's PF_ParamFlags_ALL"

  "value_differs" "AE_Effect.h"
  "PF_Param_RESERVED = -1," "PF_Param_RESERVED = -2,"
  "PF_Param_RESERVED: not the SDK's value"

  "implicit_values_shifted" "AE_Effect.h"
  "PF_Cmd_UNUSED_0," ""
  "PF_Cmd_GLOBAL_SETDOWN: not the SDK's value"

  "member_added" "AE_Effect.h"
  "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT" "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT, PF_Err_NOT_THE_SDKS"
  "holds PF_Err_NOT_THE_SDKS, which the SDK's does not"

  "enumeration_split" "AE_Effect.h"
  "  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,"
  "}<semicolon>\nenum {\n  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,"
  "an enumeration the SDK does not have: PF_OutFlag2_SUPPORTS_SMART_RENDER"

  "members_reordered" "AE_GeneralPlug.h"
  "AEGP_DynStreamFlag_DISABLED = 1L << 4,\n  AEGP_DynStreamFlag_ELIDED = 1L << 5,"
  "AEGP_DynStreamFlag_ELIDED = 1L << 5,\n  AEGP_DynStreamFlag_DISABLED = 1L << 4,"
  "members in another order"

  "enumeration_not_the_sdks" "SP/SPBasic.h"
  "typedef int SPBoolean<semicolon>" "typedef int SPBoolean<semicolon>\nenum { kSPNoError_ = 0 }<semicolon>"
  "an enumeration the SDK does not have: kSPNoError_"
)
set(mutant_failures "")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 5)
  math(EXPR i1 "${i} + 1")
  math(EXPR i2 "${i} + 2")
  math(EXPR i3 "${i} + 3")
  math(EXPR i4 "${i} + 4")
  list(GET cases ${i} name)
  list(GET cases ${i1} header)
  list(GET cases ${i2} from)
  list(GET cases ${i3} to)
  list(GET cases ${i4} expected)
  string(REPLACE "<semicolon>" ";" from "${from}")
  string(REPLACE "<semicolon>" ";" to "${to}")
  set(mutant ${WORK}/${name})
  file(COPY ${STANDIN}/ DESTINATION ${mutant})
  file(READ ${mutant}/${header} text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    string(APPEND mutant_failures "\n  ${name}: ${header} no longer holds the text to change")
    continue()
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE ${mutant}/${header} "${text}")
  check_standin(${mutant} failures)
  string(FIND "${failures}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND mutant_failures
           "\n  ${name}: expected a failure saying \"${expected}\", got:${failures}")
  endif()
endforeach()
if(mutant_failures)
  message(FATAL_ERROR "The comparison misses faults it must catch:${mutant_failures}")
endif()
list(LENGTH cases n)
math(EXPR n "${n} / 5")
message("${n} of ${n} faulty stand-ins caught")
