# Whether the companion interpreter is built lean: statically on musl (Debian
# package musl-tools), with the C++ language but without its library, no
# exceptions and no run-time type information. Its start is then close to
# the cheapest start of a program on the host.
#
#   TALLYUP_LEAN_INTERPRETER=AUTO  lean when the host is Linux, GCC and musl
#                                  are there and the build is not a
#                                  sanitizer or fuzz build;
#                                  otherwise the ordinary static build, with
#                                  a warning that it starts more slowly
#   TALLYUP_LEAN_INTERPRETER=ON    lean, or the configuration fails
#   TALLYUP_LEAN_INTERPRETER=OFF   the ordinary build
#
# Sets TALLYUP_LEAN_BUILD and, when it is on, the options for the target.

set(TALLYUP_LEAN_INTERPRETER AUTO CACHE STRING "Build tallycmd on musl without the C++ library (AUTO, ON, OFF)")
set_property(CACHE TALLYUP_LEAN_INTERPRETER PROPERTY STRINGS AUTO ON OFF)

find_file(TALLYUP_MUSL_SPECS musl-gcc.specs
          PATHS /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
          NO_DEFAULT_PATH)

set(lean_blocker "")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(lean_blocker "the lean build is for Linux alone")
elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(lean_blocker "the compiler is not GCC")
elseif(TALLYUP_SANITIZE)
  set(lean_blocker "the sanitizer build links its runtimes dynamically")
elseif(TALLYUP_FUZZ)
  set(lean_blocker "the fuzz build instruments it")
elseif(NOT TALLYUP_MUSL_SPECS)
  set(lean_blocker "musl is not installed (apt-get install musl-tools)")
endif()

set(TALLYUP_LEAN_BUILD OFF)
if(TALLYUP_LEAN_INTERPRETER STREQUAL "OFF")
  message(STATUS "tallycmd: the ordinary build (TALLYUP_LEAN_INTERPRETER=OFF)")
elseif(lean_blocker STREQUAL "")
  set(TALLYUP_LEAN_BUILD ON)
  message(STATUS "tallycmd: lean, on musl (${TALLYUP_MUSL_SPECS})")
elseif(TALLYUP_LEAN_INTERPRETER STREQUAL "ON")
  message(FATAL_ERROR "tallycmd cannot be built lean: ${lean_blocker}")
elseif(TALLYUP_SANITIZE OR TALLYUP_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(STATUS "tallycmd: the ordinary build, ${lean_blocker}")
else()
  message(WARNING "tallycmd is built the ordinary way and starts more than twice as slowly: "
                  "${lean_blocker}")
endif()

if(TALLYUP_LEAN_BUILD)
  set(TALLYUP_LEAN_COMPILE_OPTIONS
      -specs=${TALLYUP_MUSL_SPECS} -nostdinc++ -fno-exceptions -fno-rtti -fno-threadsafe-statics
      -fno-asynchronous-unwind-tables -fno-pie -ffunction-sections -fdata-sections)
  # One segment for the headers, code and constants, and no read-only
  # relocation segment: each segment's first touch is a page fault of its
  # own, and the faults are a good part of what a start costs.
  set(TALLYUP_LEAN_LINK_OPTIONS
      -specs=${TALLYUP_MUSL_SPECS} -static -no-pie -nodefaultlibs -Wl,--gc-sections
      -Wl,-z,noseparate-code -Wl,-z,norelro)
  set(TALLYUP_LEAN_LIBRARIES -lc -lgcc)
endif()
