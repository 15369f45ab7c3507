# The .deb, made by cpack, and the Windows installer; scripts/package also
# zips the Windows program and gathers them all.
set(QUENDAL_MAINTAINER "maintainers@quendal.invalid" CACHE STRING
  "The project's role address, the .deb's Maintainer and the changelog's sign-off")

if(WIN32)
  # The 32-bit product's installer, made afresh whenever it is asked for by
  # name (scripts/package does): it takes a time, the builder's or the
  # commit's, which a plain build of a tree without a commit must not need.
  find_program(QUENDAL_WIXL wixl)
  find_program(QUENDAL_MSIBUILD msibuild)
  find_program(QUENDAL_FAKETIME faketime)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86" AND QUENDAL_WIXL AND QUENDAL_MSIBUILD AND QUENDAL_FAKETIME)
    # The machine-wide installer and the per-user one, named as the release names them.
    foreach(kind msi user-msi)
      string(MAKE_C_IDENTIFIER ${kind} name)
      execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/tools release-names ${kind} ${PROJECT_VERSION}
        OUTPUT_VARIABLE quendal_${name} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    set(QUENDAL_MSI ${PROJECT_BINARY_DIR}/${quendal_msi})
    set(QUENDAL_USER_MSI ${PROJECT_BINARY_DIR}/${quendal_user_msi})
    set(quendal_msi_files "${QUENDAL_VENDOR}" $<TARGET_FILE:quendal>
      ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/NOTICES
      ${QUENDAL_MANUAL_TEXT} ${PROJECT_SOURCE_DIR}/docs/scripting.md)
    add_custom_target(quendal_msi
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/tools make-msi --home=${QUENDAL_HOME} ${QUENDAL_MSI}
        ${PROJECT_VERSION} ${quendal_msi_files}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/tools make-msi --per-user --home=${QUENDAL_HOME}
        ${QUENDAL_USER_MSI} ${PROJECT_VERSION} ${quendal_msi_files}
      BYPRODUCTS ${QUENDAL_MSI} ${QUENDAL_USER_MSI} VERBATIM)
    add_dependencies(quendal_msi quendal quendal_notices quendal_manual_text)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86")
    message(STATUS "wixl, msibuild or faketime is not installed: no installer, and its tests will report themselves skipped")
  endif()
  return()
endif()

set(CPACK_PACKAGE_NAME quendal)
set(CPACK_PACKAGE_VENDOR "${QUENDAL_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${QUENDAL_VENDOR} <${QUENDAL_MAINTAINER}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Today's date and day counts for command scripts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# Archive members take the commit's time, unless the builder sets one: two
# builds of one commit then give the same bytes. cpack reads it from its own
# environment, so the config file that cpack includes sets it there.
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuendalCPackOptions.cmake.in
  ${PROJECT_BINARY_DIR}/QuendalCPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/QuendalCPackOptions.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program, its manual page and Debian's own files, as one package; the
# README and the licence are for a plain install (copyright holds the terms).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is for its target, not for the build machine.
if(QUENDAL_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUENDAL_DEBIAN_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(QUENDAL_HOME)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUENDAL_HOME}")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(${CMAKE_CURRENT_LIST_DIR}/QuendalDebianFiles.cmake)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Prints today's local date as yyyy-mm-dd or in another field order, prints\nthe year, month or day alone and returns it as the exit status, and converts\nbetween dates and days since 1970-01-01.")
# A static program depends on nothing, and names the sources of the static
# libraries that it holds, which cpack cannot name itself; a dynamic one
# depends on its libraries.
if(QUENDAL_STATIC)
  set(CPACK_QUENDAL_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(CPACK_QUENDAL_BUILT_USING ${QUENDAL_BUILT_USING})
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/QuendalBuiltUsing.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
