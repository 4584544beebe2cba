# The texts an installation shows: the defaults of the settings that
# /etc/tallyup.conf and the user's tallyup.conf may change at run time
# (tallyup.conf(5)). They can be set at configure time too, for example:
#   cmake -B build -DTALLYUP_PUBLISHER_NOTICE="(C) Example Web Services"
# Until a site's owner says otherwise, the contact texts point at the
# manuals and at the setting that names the site's own e-mail address.
set(TALLYUP_PUBLISHER_NOTICE "(C) The TALLYUP developers" CACHE STRING
    "Publisher's notice printed after the title on the title line")
set(TALLYUP_DIALUP_1 "man tallyup" CACHE STRING
    "First dial-up number on the error screen (after '14.4 : ')")
set(TALLYUP_DIALUP_2 "man tallyup.conf" CACHE STRING
    "Second dial-up number on the error screen (after '28.8 : ')")
set(TALLYUP_TELNET_HOST "the TALLYUP project" CACHE STRING
    "Telnet/Web host on the error screen")
set(TALLYUP_EMAIL "set email in /etc/tallyup.conf" CACHE STRING
    "e-mail address on the error screen")

# The texts go into C++ string literals: backslashes and double quotes are
# escaped so that any text can be set.
foreach(setting TALLYUP_PUBLISHER_NOTICE TALLYUP_DIALUP_1 TALLYUP_DIALUP_2 TALLYUP_TELNET_HOST
        TALLYUP_EMAIL)
  string(REPLACE "\\" "\\\\" escaped "${${setting}}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(${setting}_LITERAL "${escaped}")
endforeach()
