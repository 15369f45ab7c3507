# Packages: a .deb on Linux, a .zip on Windows (see scripts/package).
set(QUENDAL_MAINTAINER "maintainers@quendal.invalid" CACHE STRING
  "The project's role address, the .deb's Maintainer")

set(CPACK_PACKAGE_NAME quendal)
set(CPACK_PACKAGE_VENDOR "The Quendal developers")
set(CPACK_PACKAGE_CONTACT "Quendal developers <${QUENDAL_MAINTAINER}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Today's date and day counts for command scripts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# Archive members take the commit's time, unless the builder sets one: two
# builds of one commit then give the same bytes. cpack reads it from its own
# environment, so the config file that cpack includes sets it there.
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuendalCPackOptions.cmake.in
  ${PROJECT_BINARY_DIR}/QuendalCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/QuendalCPackOptions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME quendal-${PROJECT_VERSION}-windows-x86)
  else()
    set(CPACK_PACKAGE_FILE_NAME quendal-${PROJECT_VERSION}-windows-x64)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  include(${CMAKE_CURRENT_LIST_DIR}/QuendalDebianFiles.cmake)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Prints today's local date as yyyy-mm-dd or in another field order, prints\nthe year, month or day alone and returns it as the exit status, and converts\nbetween dates and days since 1970-01-01.")
  # A static program depends on nothing; a dynamic one on its libraries.
  if(NOT QUENDAL_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
