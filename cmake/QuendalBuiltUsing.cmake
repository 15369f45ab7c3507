# Run by cpack on the .deb that it made, before copying it out: Debian's
# Built-Using field, which cpack has no variable for, from the link map's
# reading (build/<preset>/debian/built-using).
foreach(quendal_deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_QUENDAL_SOURCE_DIR}/scripts/lib/tools" deb-set-field "${quendal_deb}"
      Built-Using "${CPACK_QUENDAL_BUILT_USING}"
    RESULT_VARIABLE quendal_result)
  if(NOT quendal_result EQUAL 0)
    message(FATAL_ERROR "cannot set Built-Using in ${quendal_deb}")
  endif()
endforeach()
