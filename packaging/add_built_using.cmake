# Run by cpack after it has made the packages: cpack writes no Built-Using
# field, so the Debian package is opened, the field that names the static
# tallycmd's C library added to its control file, and the package made
# again from the same files.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR CPACK_TALLYUP_BUILT_USING STREQUAL "")
  return()
endif()
foreach(package ${CPACK_PACKAGE_FILES})
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/built-using)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REPLACE "\nDescription:" "\nBuilt-Using: ${CPACK_TALLYUP_BUILT_USING}\nDescription:"
                 control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
