# One include tried with a library's include folders alone:
#   cmake -DCOMPILER=... -DINCLUDES=<list> -DHEADER=<folder/name.h>
#         -DEXPECT=found|refused -DPROBE=<file to write> -P include_probe.cmake
# "refused" holds only when the compiler stops because it cannot find the
# header, not for another reason.
file(WRITE ${PROBE} "#include \"${HEADER}\"\n")
set(flags -std=c++20 -fsyntax-only)
foreach(directory ${INCLUDES})
  list(APPEND flags -I${directory})
endforeach()
execute_process(COMMAND ${COMPILER} ${flags} ${PROBE} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${HEADER} should build here:\n${errors}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "${HEADER} builds where its layer may not be reached")
elseif(NOT errors MATCHES "${HEADER}: No such file or directory")
  message(FATAL_ERROR "${HEADER} fails for another reason than its layer:\n${errors}")
endif()
