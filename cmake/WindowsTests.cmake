# The Windows build's tests, run under wine (cmake/MinGW-w64.cmake): the
# unit tests of the host layer's Windows twins and of the code that stands
# on them, and a run of both programs on the example site.

# GoogleTest built from its sources with the cross compiler: Debian's
# package googletest puts them here.
set(TALLYUP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources, for the Windows build's tests")
set(build_tests ${TALLYUP_TESTS})
if(TALLYUP_TESTS STREQUAL "AUTO")
  if(EXISTS ${TALLYUP_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(build_tests ON)
  else()
    set(build_tests OFF)
    message(STATUS "GoogleTest's sources not found: the tests are not built "
                   "(apt-get install googletest, or set TALLYUP_GOOGLETEST_SOURCE)")
  endif()
endif()
if(build_tests)
  if(NOT EXISTS ${TALLYUP_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${TALLYUP_GOOGLETEST_SOURCE}")
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(WARNING "No wine: the Windows tests are built but ctest cannot run them")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALLYUP_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its warnings are not the project's to fix.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  enable_testing()
  add_subdirectory(tests)
endif()
