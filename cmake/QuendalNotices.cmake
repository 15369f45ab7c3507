# The program's licence notices, NOTICES, read from what its link took (the
# link map), so that they follow the link; and for the .deb the Built-Using
# field, from the same reading.
set(QUENDAL_NOTICES ${PROJECT_BINARY_DIR}/NOTICES)
set(quendal_notices_outputs ${QUENDAL_NOTICES})
if(NOT WIN32)
  set(QUENDAL_BUILT_USING ${PROJECT_BINARY_DIR}/debian/built-using)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
  list(APPEND quendal_notices_outputs ${QUENDAL_BUILT_USING})
endif()
# The map is rewritten by each link of quendal, which this depends on.
add_custom_command(OUTPUT ${quendal_notices_outputs}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/notices ${PROJECT_BINARY_DIR}/quendal.map
    ${PROJECT_BINARY_DIR} ${quendal_notices_outputs}
  DEPENDS quendal ${PROJECT_SOURCE_DIR}/scripts/notices
    ${PROJECT_SOURCE_DIR}/scripts/owning-packages ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Writing NOTICES from the link map of quendal" VERBATIM)
add_custom_target(quendal_notices ALL DEPENDS ${quendal_notices_outputs})

if(WIN32)
  install(FILES ${QUENDAL_NOTICES} DESTINATION .)
else()
  include(GNUInstallDirs)
  # The .deb's copy is compressed, with Debian's other files.
  install(FILES ${QUENDAL_NOTICES} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()
