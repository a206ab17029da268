# The Debian package, made by `cpack -G DEB` in a build configured with
# CMAKE_BUILD_TYPE=Release and CMAKE_INSTALL_PREFIX=/usr. Its dependencies are
# computed by dpkg-shlibdeps from the libraries the binary links.

# The maintainer is whoever configures the package build.
function(tavu_git_config key out)
  execute_process(COMMAND git config ${key} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
tavu_git_config(user.name TAVU_MAINTAINER_NAME)
tavu_git_config(user.email TAVU_MAINTAINER_EMAIL)
if(TAVU_MAINTAINER_NAME AND TAVU_MAINTAINER_EMAIL)
  set(TAVU_MAINTAINER "${TAVU_MAINTAINER_NAME} <${TAVU_MAINTAINER_EMAIL}>")
else()
  set(TAVU_MAINTAINER "TavuSystemHelper maintainers <root@localhost>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavusystemhelper)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVU_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard paste, text reading and key-event helper for dictation")
set(CPACK_PACKAGE_DESCRIPTION
    "TavuSystemHelper is started by a desktop dictation application as a
child process and driven over its standard input and output, one JSON
object per line. It pastes dictated text through the clipboard and a
synthetic paste shortcut and gives the user's clipboard back, reads the
selected text and the text around the caret through AT-SPI, reports the
frontmost application, and streams key and mouse-button presses.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVU_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The accessibility bus that text reading talks to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS at-spi2-core)
include(CPack)
