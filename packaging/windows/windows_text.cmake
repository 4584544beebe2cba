# Writes OUTPUT as a text for Windows readers: SOURCE itself, or, when
# GROFF is given, the manual page SOURCE formatted as plain text (no
# overstrikes, no hyphenation), with CR LF line ends either way.

if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbu -rHY=0 -ww ${SOURCE}
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR warnings)
    message(FATAL_ERROR "groff could not format ${SOURCE}: ${warnings}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
