# Copyright 2026 the QV Tavix contributors
# SPDX-License-Identifier: BSD-3-Clause
# Copies the ".pipl" section out of the effect library and compares it with the expected bytes.
# Expects OBJCOPY, LIBRARY, OUT and CHECKER.
execute_process(
  COMMAND ${OBJCOPY} -O binary --only-section=.pipl ${LIBRARY} ${OUT}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objcopy failed (${status}) on ${LIBRARY}")
endif()
execute_process(COMMAND ${CHECKER} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the .pipl section of ${LIBRARY} differs from the expected resource")
endif()
