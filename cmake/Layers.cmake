# The libraries stand in layers, and the build shows them: each library's
# headers are reached as "<folder>/name.h" through an include folder of its
# own, public only to the library and to what links it. A header of a layer
# above, or of a library beside, is not found at all: such an include fails
# to build (tests/layers checks that it does).
#
#   tallyup_library_headers(<target> <folder>)
#
# The include folder is made in the build tree, with <folder> in it as a
# link to the source folder.
function(tallyup_library_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
