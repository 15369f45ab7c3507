# The manual page as it ships: the source's, and the project's address under
# SEE ALSO where it has one. Linux packages carry the page; Windows ones its
# text, formatted here as man would show it (scripts/lib/tools manual-text).
file(READ ${PROJECT_SOURCE_DIR}/app/quendal.1 quendal_manual)
if(QUENDAL_HOME)
  string(APPEND quendal_manual ".SH SEE ALSO\n.UR ${QUENDAL_HOME}\nThe project's home\n.UE\n")
endif()
set(QUENDAL_MANUAL ${PROJECT_BINARY_DIR}/quendal.1)
# The page's text goes in whole: nothing in it is substituted.
file(CONFIGURE OUTPUT ${QUENDAL_MANUAL} CONTENT "@quendal_manual@" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/quendal.1)

if(WIN32)
  find_program(QUENDAL_GROFF groff REQUIRED)
  set(QUENDAL_MANUAL_TEXT ${PROJECT_BINARY_DIR}/quendal.txt)
  add_custom_command(OUTPUT ${QUENDAL_MANUAL_TEXT}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/tools manual-text ${QUENDAL_MANUAL}
      ${QUENDAL_MANUAL_TEXT}
    DEPENDS ${QUENDAL_MANUAL} ${PROJECT_SOURCE_DIR}/scripts/lib/quendal_tools/manual.py VERBATIM)
  add_custom_target(quendal_manual_text ALL DEPENDS ${QUENDAL_MANUAL_TEXT})
  install(FILES ${QUENDAL_MANUAL_TEXT} DESTINATION .)
endif()
