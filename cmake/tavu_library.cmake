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

# tavu_library(<name> SOURCES <files> [INCLUDES <path prefixes>] [LINKS <targets>]
#              [ELSEWHERE <files of this folder built by another target or build>]
#              [MODULE <entry file> <module file name>])
# With MODULE, the library is also built into a module that the executable
# loads at run time (see tavu_backend_module), from the library and the entry
# file, which is checked like the library's own files.
function(tavu_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;LINKS;ELSEWHERE;MODULE" ${ARGN})
  list(GET ARG_MODULE 0 entry)
  tavu_require_listed(${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SOURCES} ${ARG_ELSEWHERE} ${entry})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TAVU_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set(checked ${files})
  if(ARG_MODULE)
    list(GET ARG_MODULE 1 moduleName)
    tavu_backend_module(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${moduleName})
    list(APPEND checked ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
  endif()
  tavu_check_includes(${name} "${checked}" "${ARG_INCLUDES}")
endfunction()

# tavu_backend_module(<library> <entry file> <module file name>)
# A desktop backend as a module (<library>_module): the executable loads it
# with dlopen only when it picks that backend, so neither its start nor a
# machine without a desktop pays for the desktop's libraries. The module holds
# its own copy of what it uses of the static libraries below it and exports
# only its entry file's symbols marked for export.
function(tavu_backend_module library entry moduleName)
  set(module ${library}_module)
  add_library(${module} MODULE ${entry})
  target_compile_options(${module} PRIVATE ${TAVU_WARNINGS})
  target_link_libraries(${module} PRIVATE ${library})
  target_link_options(${module} PRIVATE LINKER:--exclude-libs,ALL)
  set_target_properties(${module} PROPERTIES
    PREFIX "" OUTPUT_NAME ${moduleName}
    # Next to the executable, where it looks first.
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Everything linked into the module is position-independent.
  set(pending ${library})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${current} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  install(TARGETS ${module} LIBRARY DESTINATION ${TAVU_MODULE_INSTALL_DIR})
  add_dependencies(TavuSystemHelperModules ${module})
endfunction()

# tavu_library_sources(<name> SOURCES <files> [INCLUDES <path prefixes>] [ELSEWHERE <files>])
# Adds a subfolder's files to a library made by tavu_library (a backend adding
# itself to the platform), checked against the subfolder's own INCLUDES.
function(tavu_library_sources name)
  cmake_parse_arguments(ARG "" "" "SOURCES;INCLUDES;ELSEWHERE" ${ARGN})
  tavu_require_listed(${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SOURCES} ${ARG_ELSEWHERE})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  target_sources(${name} PRIVATE ${files})
  tavu_check_includes(${name} "${files}" "${ARG_INCLUDES}")
endfunction()

# tavu_require_listed(<folder> <files>...)
# Sources are listed by name, never globbed; this only checks that no .cpp
# file in `folder` is missing from the lists (`files`, relative to the current
# folder or absolute), so a new file fails the configure instead of silently
# staying out of the build.
function(tavu_require_listed folder)
  get_filename_component(folder ${folder} ABSOLUTE)
  file(GLOB present CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(listed "")
  foreach(file IN LISTS ARGN)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND listed ${file})
  endforeach()
  list(REMOVE_ITEM present ${listed})
  if(present)
    string(REPLACE ";" "\n  " shown "${present}")
    message(FATAL_ERROR "Not in any source list (add them to ${CMAKE_CURRENT_LIST_FILE}):\n  ${shown}")
  endif()
endfunction()
