# One folder, one static library. A folder's files may include their own
# folder and the path prefixes in INCLUDES, nothing else of ours: the check
# runs before the library compiles, so an include that points up or sideways
# fails the build instead of quietly tying two folders together.

# Checks the files of the current folder before `name` compiles.
function(tavu_check_includes name files includes)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${id}.includes.ok)
  string(REPLACE ";" "|" allowed "${folder}/;${includes}")
  string(REPLACE ";" "|" checked "${files}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} "-DALLOWED=${allowed}" "-DFILES=${checked}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking what ${folder}/ includes" VERBATIM)
  add_custom_target(${id}_includes DEPENDS ${stamp})
  add_dependencies(${name} ${id}_includes)
endfunction()

# tavu_library(<name> SOURCES <files> [INCLUDES <path prefixes>] [LINKS <targets>])
function(tavu_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;LINKS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAVU_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  tavu_check_includes(${name} "${files}" "${ARG_INCLUDES}")
endfunction()

# tavu_library_sources(<name> SOURCES <files> [INCLUDES <path prefixes>])
# Adds a subfolder's files to a library made by tavu_library (a backend adding
# itself to the platform), checked against the subfolder's own INCLUDES.
function(tavu_library_sources name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  target_sources(${name} PRIVATE ${files})
  tavu_check_includes(${name} "${files}" "${ARG_INCLUDES}")
endfunction()
