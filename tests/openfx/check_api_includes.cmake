# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Compiles small sources against openfx/api/, in C99 with -pedantic-errors and in C++20, so that a
# source that builds with our declarations builds with the standard's headers too: each header on
# its own (the standard's ofxMemory.h names OfxStatus and size_t without including ofxCore.h, so it
# needs ofxCore.h before it), what each header reaches through the ones it includes, and nothing
# through headers the standard does not chain.
# -DCOMPILER (a GCC or Clang driver), -DAPI (the folder of the declarations), -DWORK (scratch).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# compile(<name> <source text> <expected: "ok" or a name the compiler must complain of>)
function(compile name text expected)
  foreach(language c c++)
    if(language STREQUAL "c")
      set(flags -x c -std=c99 -pedantic-errors)
      set(main "int main(void) { return 0; }")
    else()
      set(flags -x c++ -std=c++20 -pedantic-errors)
      set(main "int main() { return 0; }")
    endif()
    set(source ${WORK}/${name}.${language}.src)
    file(WRITE ${source} "${text}\n${main}\n")
    execute_process(
      COMMAND ${COMPILER} ${flags} -Wall -Wextra -Werror -fsyntax-only -I${API} ${source}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expected STREQUAL "ok")
      if(NOT result EQUAL 0)
        string(APPEND failures "\n${name} (${language}): does not build:\n${out}")
      endif()
    elseif(result EQUAL 0)
      string(APPEND failures "\n${name} (${language}): builds, but not with the standard's headers")
    else()
      string(FIND "${out}" "${expected}" at)
      if(at EQUAL -1)
        string(APPEND failures "\n${name} (${language}): fails without naming ${expected}:\n${out}")
      endif()
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(header ofxCore ofxProperty ofxParam ofxImageEffect ofxMultiThread ofxMessage)
  compile(alone_${header} "#include \"${header}.h\"" ok)
endforeach()
compile(memory_alone "#include \"ofxMemory.h\"" OfxStatus)
compile(memory_after_core "#include \"ofxCore.h\"\n#include \"ofxMemory.h\"" ok)

# What the standard's headers include is reachable through them.
compile(image_effect_gives_every_suite
  "#include \"ofxImageEffect.h\"
OfxPropertySuiteV1* property = 0; OfxParameterSuiteV1* parameter = 0;
OfxMessageSuiteV1* message = 0; OfxMemorySuiteV1* memory = 0; OfxMultiThreadSuiteV1* threads = 0;
OfxImageEffectSuiteV1* effect = 0;" ok)
compile(param_gives_properties "#include \"ofxParam.h\"\nOfxPropertySuiteV1* property = 0;" ok)

# Headers the standard does not include from one another give nothing through each other.
compile(property_gives_no_parameters "#include \"ofxProperty.h\"\nOfxParameterSuiteV1* p = 0;"
        OfxParameterSuiteV1)
compile(core_gives_no_properties "#include \"ofxCore.h\"\nOfxPropertySuiteV1* p = 0;"
        OfxPropertySuiteV1)
compile(threads_give_no_image_effect "#include \"ofxMultiThread.h\"\nOfxImageEffectSuiteV1* e = 0;"
        OfxImageEffectSuiteV1)
compile(message_gives_no_memory
  "#include \"ofxMessage.h\"\n#include \"ofxCore.h\"\nOfxMemorySuiteV1* m = 0;" OfxMemorySuiteV1)

if(failures)
  message(FATAL_ERROR "openfx/api/ does not include as the standard's headers do:${failures}")
endif()
