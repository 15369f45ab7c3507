# What Debian asks of a package beyond the program and its manual page: the
# manual page and the changelog compressed without a name or time stamp, the
# licence as a machine-readable copyright file, and the lintian override.
set(quendal_debian ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${quendal_debian})

# The licence's terms, after its copyright line, as one indented field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE quendal_licence)
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n" "" QUENDAL_LICENCE_TERMS "${quendal_licence}")
string(STRIP "${QUENDAL_LICENCE_TERMS}" QUENDAL_LICENCE_TERMS)
string(REPLACE "\n\n" "\n.\n" QUENDAL_LICENCE_TERMS "${QUENDAL_LICENCE_TERMS}")
string(REPLACE "\n" "\n " QUENDAL_LICENCE_TERMS "${QUENDAL_LICENCE_TERMS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${quendal_debian}/copyright @ONLY)

foreach(source app/quendal.1 NEWS.md)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${quendal_debian}/${name}.gz
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${quendal_debian}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
endforeach()
add_custom_target(quendal_debian_files ALL
  DEPENDS ${quendal_debian}/quendal.1.gz ${quendal_debian}/NEWS.md.gz)

include(GNUInstallDirs)
install(FILES ${quendal_debian}/quendal.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quendal_debian}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${quendal_debian}/NEWS.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quendal)
