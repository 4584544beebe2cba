# Run by cpack after the installation into its staging directory: the files
# that only the Debian package has, outside the installed tree. The
# system's settings file goes to /etc (the package's conffiles name it), and
# the lintian overrides to where lintian reads a package's own.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(COPY ${CPACK_TALLYUP_CONFFILE} DESTINATION ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/etc
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(COPY ${CPACK_TALLYUP_LINTIAN_OVERRIDES}
       DESTINATION ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
