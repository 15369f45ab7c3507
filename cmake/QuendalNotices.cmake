# A static program's licence notices, NOTICES, read from what its link took
# (the link map), so that they follow the link; for the .deb the Built-Using
# field, and for the release's bill of materials components.json, from the
# same reading. A dynamic program takes from the toolchain only start-up and
# helper code whose terms ask for no notice: it has none of them.
if(NOT QUENDAL_STATIC)
  return()
endif()

# The notices name each linked library's Debian package, as dpkg records it:
# scripts/lib/tools notices runs dpkg-query from PATH.
find_program(QUENDAL_DPKG_QUERY dpkg-query NO_CACHE NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH
  NO_CMAKE_SYSTEM_PATH NO_CMAKE_INSTALL_PREFIX)
if(NOT QUENDAL_DPKG_QUERY)
  if(WIN32)
    set(quendal_instead "The Windows program is always static: build it where dpkg knows its MinGW-w64 runtime.")
  else()
    set(quendal_instead "-DQUENDAL_STATIC=OFF builds a dynamic program, which needs no notices.")
  endif()
  message(FATAL_ERROR "A static program holds its libraries' code, and its NOTICES are made from "
    "dpkg's records of the packages that hold those libraries; dpkg-query is not on PATH. "
    "${quendal_instead}")
endif()

set(QUENDAL_NOTICES ${PROJECT_BINARY_DIR}/NOTICES)
set(QUENDAL_COMPONENTS ${PROJECT_BINARY_DIR}/components.json)
set(quendal_notices_outputs ${QUENDAL_NOTICES})
if(NOT WIN32)
  set(QUENDAL_BUILT_USING ${PROJECT_BINARY_DIR}/debian/built-using)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
  list(APPEND quendal_notices_outputs ${QUENDAL_BUILT_USING})
endif()

# The map's relative paths start where the link ran: Ninja links in the top
# of the build tree, the Makefile generators in the target's own folder.
if(CMAKE_GENERATOR MATCHES "Ninja")
  set(QUENDAL_LINK_DIR ${PROJECT_BINARY_DIR})
else()
  get_target_property(QUENDAL_LINK_DIR quendal BINARY_DIR)
endif()
# The relinking recipe names the preset that configured the build, if any.
set(quendal_preset_option)
if(QUENDAL_PRESET)
  set(quendal_preset_option --preset ${QUENDAL_PRESET})
endif()

# dpkg rewrites its status file whenever a package is installed, upgraded
# or removed: the versions and the texts that the notices name may then have
# changed.
set(quendal_dpkg_status)
if(EXISTS /var/lib/dpkg/status)
  set(quendal_dpkg_status /var/lib/dpkg/status)
endif()

# The map is rewritten by each link of quendal, which this depends on.
add_custom_command(OUTPUT ${quendal_notices_outputs} ${QUENDAL_COMPONENTS}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/tools notices ${quendal_preset_option}
    --components ${QUENDAL_COMPONENTS}
    ${PROJECT_BINARY_DIR}/quendal.map ${QUENDAL_LINK_DIR} ${quendal_notices_outputs}
  DEPENDS quendal ${PROJECT_SOURCE_DIR}/scripts/lib/tools
    ${PROJECT_SOURCE_DIR}/scripts/lib/quendal_tools/__init__.py
    ${PROJECT_SOURCE_DIR}/scripts/lib/quendal_tools/notices.py
    ${PROJECT_SOURCE_DIR}/scripts/lib/quendal_tools/link_map.py
    ${PROJECT_SOURCE_DIR}/scripts/lib/owning-packages ${PROJECT_SOURCE_DIR}/LICENSE
    ${quendal_dpkg_status}
  COMMENT "Writing NOTICES from the link map of quendal" VERBATIM)
add_custom_target(quendal_notices ALL DEPENDS ${quendal_notices_outputs} ${QUENDAL_COMPONENTS})

if(WIN32)
  install(FILES ${QUENDAL_NOTICES} DESTINATION .)
else()
  include(GNUInstallDirs)
  # The .deb's copy is compressed, with Debian's other files.
  install(FILES ${QUENDAL_NOTICES} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()
