# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Compiles small sources against the stand-in: each header on its own, each header with what the
# SDK's own copy includes and nothing more, and the includes that the SDK's headers refuse.
# -DCOMPILER, -DSTANDIN (the stand-in's folder), -DWORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# compile(<name> <source text> <expected: "ok" or a message the compiler must print>)
function(compile name text expected)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source} "${text}\nint main() { return 0; }\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${STANDIN} -I${STANDIN}/SP ${source}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: does not build:\n${out}" PARENT_SCOPE)
    endif()
  elseif(result EQUAL 0)
    set(failures "${failures}\n${name}: builds, but the SDK refuses it" PARENT_SCOPE)
  else()
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
      set(failures "${failures}\n${name}: fails without saying \"${expected}\":\n${out}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Every header builds on its own, as the SDK's do.
foreach(header A AE_Effect AE_EffectCB AE_EffectCBSuites AE_EffectPixelFormat AE_EffectSuites
               AE_EffectUI AE_GeneralPlug AE_PluginData FIEL_Public SPBasic)
  compile(alone_${header} "#include \"${header}.h\"" ok)
endforeach()

# What each SDK header includes is reachable through it: a source may use those names after
# including the header alone.
compile(effect_gives_basic_types "#include \"AE_Effect.h\"\nA_long n = 0;" ok)
compile(cb_suites_give_pixel_formats
  "#include \"AE_EffectCBSuites.h\"\nPF_PixelFormat f = PF_PixelFormat_ARGB32;" ok)
compile(suites_give_basic_suite "#include \"AE_EffectSuites.h\"\nSPBasicSuite* basic = nullptr;" ok)
compile(general_plug_gives_old_suites
  "#include \"AE_GeneralPlug.h\"\nAEGP_EffectSuite4* old = nullptr;\nSPBasicSuite* basic = nullptr;"
  ok)

# The old AEGP generations come only through AE_GeneralPlug.h, which includes them at its end: the
# SDK's AE_GeneralPlugOld.h has no include guard, so a second include declares them twice.
set(instead "include AE_GeneralPlug.h instead")
compile(old_after_general_plug "#include \"AE_GeneralPlug.h\"\n#include \"AE_GeneralPlugOld.h\""
        "${instead}")
compile(old_before_general_plug "#include \"AE_GeneralPlugOld.h\"\n#include \"AE_GeneralPlug.h\""
        "${instead}")
compile(old_alone "#include \"AE_GeneralPlugOld.h\"" "${instead}")

# Headers the SDK does not include from one another give nothing through each other.
compile(effect_gives_no_suites "#include \"AE_Effect.h\"\nAEGP_EffectSuite4* old = nullptr;"
        "AEGP_EffectSuite4")
compile(cb_suites_give_no_param_utils
  "#include \"AE_EffectCBSuites.h\"\nPF_ParamUtilsSuite3* utils = nullptr;" "PF_ParamUtilsSuite3")

if(failures)
  message(FATAL_ERROR "The stand-in does not include as the SDK does:${failures}")
endif()
