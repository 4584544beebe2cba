# The texts a site owner changes for their own installation. Set them at
# configure time, for example:
#   cmake -B build -DTALLYUP_PUBLISHER_NOTICE="(C) Example Web Services"
set(TALLYUP_PUBLISHER_NOTICE "(C) The TALLYUP developers" CACHE STRING
    "Publisher's notice printed after the title on the title line")
set(TALLYUP_DIALUP_1 "555-555-0144" CACHE STRING
    "First dial-up number on the error screen (after '14.4 : ')")
set(TALLYUP_DIALUP_2 "555-555-0128" CACHE STRING
    "Second dial-up number on the error screen (after '28.8 : ')")
set(TALLYUP_TELNET_HOST "bbs.example.org" CACHE STRING
    "Telnet/Web host on the error screen")
set(TALLYUP_EMAIL "help@example.org" CACHE STRING
    "e-mail address on the error screen")

# The texts go into C++ string literals: backslashes and double quotes are
# escaped so that any text can be set.
foreach(setting TALLYUP_PUBLISHER_NOTICE TALLYUP_DIALUP_1 TALLYUP_DIALUP_2 TALLYUP_TELNET_HOST
        TALLYUP_EMAIL)
  string(REPLACE "\\" "\\\\" escaped "${${setting}}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${setting}_LITERAL "${escaped}")
endforeach()
