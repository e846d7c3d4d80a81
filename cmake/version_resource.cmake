# Version resources for the Windows tree: every deliverable DLL carries a
# VERSIONINFO with the product name, the version from the VERSION file at
# the root, and a one-line description of what the file is.
#
#   add_version_resource(target FILENAME name.dll [DESCRIPTION text] [APP])
#
# Without DESCRIPTION a deliverable known below gets its own line, any other
# target its name. APP marks a program (VFT_APP) instead of a DLL.
enable_language(RC)

set(RELEASE_PRODUCT_NAME "aviutl-plugins")
file(READ ${CMAKE_CURRENT_LIST_DIR}/../VERSION RELEASE_VERSION)
string(STRIP "${RELEASE_VERSION}" RELEASE_VERSION)
if(NOT RELEASE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VERSION must read MAJOR.MINOR.PATCH, not '${RELEASE_VERSION}'")
endif()
set(RELEASE_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../VERSION)

set(VERSION_DESCRIPTION_crossmere "Audio patch bay filter with 17 routing slots")
set(VERSION_DESCRIPTION_tonebarrow "Audio filter that runs a VST 2 effect")
set(VERSION_DESCRIPTION_stillwick "Output plug-in writing every frame as a PNG file")
set(VERSION_DESCRIPTION_Kinmatch_Module "Lua 5.1 module matching colours to a reference")
set(VERSION_DESCRIPTION_plughost "Command-line host running the editor's plug-ins without the editor")

function(add_version_resource target)
  cmake_parse_arguments(V "APP" "FILENAME;DESCRIPTION" "" ${ARGN})
  set(VERSION_FILETYPE VFT_DLL)
  if(V_APP)
    set(VERSION_FILETYPE VFT_APP)
  endif()
  if(NOT V_DESCRIPTION)
    if(DEFINED VERSION_DESCRIPTION_${target})
      set(V_DESCRIPTION "${VERSION_DESCRIPTION_${target}}")
    else()
      set(V_DESCRIPTION "${target}")
    endif()
  endif()
  string(REPLACE "\"" "\"\"" V_DESCRIPTION "${V_DESCRIPTION}")  # rc doubles quotes
  set(VERSION_FILENAME "${V_FILENAME}")
  set(VERSION_DESCRIPTION "${V_DESCRIPTION}")
  set(VERSION_INTERNAL_NAME "${target}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_resource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
