# The manual page, compressed without a name or time stamp, for every
# install; and what Debian asks of a package beyond it, as the component
# "debian" that only the .deb installs: the changelog and the scripting
# guide, compressed the same way, the licence as a machine-readable copyright
# file, the lintian override.
set(quendal_debian ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${quendal_debian})

# The licence's terms (cmake/QuendalIdentity.cmake reads them) as one
# indented field.
string(REPLACE "\n\n" "\n.\n" QUENDAL_LICENCE_TERMS "${QUENDAL_LICENCE_TERMS}")
string(REPLACE "\n" "\n " QUENDAL_LICENCE_TERMS "${QUENDAL_LICENCE_TERMS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${quendal_debian}/copyright @ONLY)
# Signed off by the maintainer address that the package's fields carry.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${quendal_debian}/changelog @ONLY)

function(quendal_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
quendal_gzip(${QUENDAL_MANUAL} ${quendal_debian}/quendal.1.gz)
quendal_gzip(${quendal_debian}/changelog ${quendal_debian}/changelog.gz)
# The scripting guide, over 4 kB, compressed as policy asks.
quendal_gzip(${PROJECT_SOURCE_DIR}/docs/scripting.md ${quendal_debian}/scripting.md.gz)
set(quendal_debian_docs ${quendal_debian}/copyright ${quendal_debian}/changelog.gz
  ${quendal_debian}/scripting.md.gz)
if(QUENDAL_STATIC)
  # Policy asks for documents over 4 kB to be compressed.
  quendal_gzip(${QUENDAL_NOTICES} ${quendal_debian}/NOTICES.gz)
  list(APPEND quendal_debian_docs ${quendal_debian}/NOTICES.gz)
endif()
add_custom_target(quendal_debian_files ALL
  DEPENDS ${quendal_debian}/quendal.1.gz ${quendal_debian_docs} ${QUENDAL_BUILT_USING})

include(GNUInstallDirs)
install(FILES ${quendal_debian}/quendal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT program)
install(FILES ${quendal_debian_docs}
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
if(QUENDAL_STATIC)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quendal
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()
