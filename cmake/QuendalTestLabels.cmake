# Each test's ctest labels name what it needs beyond the tools that built its
# tree, so that `ctest -L` and `-LE` pick what this machine can run
# (CONTRIBUTING.md lists them with their packages):
#   none       nothing more
#   git        git
#   manpage    groff and mandoc
#   zoneinfo   the system's zone files (tzdata)
#   packaging  wixl, msitools and faketime, which make the installers
#   network    the bill of materials' validator, fetched once from npm's registry
#   wine       64-bit Wine
#   wine32     32-bit Wine, on a machine that runs 32-bit x86 code
#   qemu       QEMU's user emulation
set(QUENDAL_TEST_NEEDS none git manpage zoneinfo packaging network wine wine32 qemu)

# quendal_test_needs(TEST... [NEEDS LABEL...]): what the tests need; none
# where NEEDS names nothing.
function(quendal_test_needs)
  cmake_parse_arguments(ARG "" "" "NEEDS" ${ARGN})
  set(labels ${ARG_NEEDS})
  if(NOT labels)
    set(labels none)
  endif()
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES LABELS "${labels}")
endfunction()

# Deferred to the end of each folder that adds tests: a test without labels
# would be in no tier, and one named wrongly in a tier that cannot run it.
function(quendal_check_test_labels)
  set_property(GLOBAL APPEND PROPERTY QUENDAL_LABELS_CHECKED "${CMAKE_CURRENT_SOURCE_DIR}")
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} LABELS labels)
    if(NOT labels)
      message(FATAL_ERROR "test ${test} has no labels: give it what it needs with quendal_test_needs")
    endif()
    foreach(label IN LISTS labels)
      if(NOT label IN_LIST QUENDAL_TEST_NEEDS)
        message(FATAL_ERROR "test ${test}: label ${label} is none of ${QUENDAL_TEST_NEEDS}")
      endif()
    endforeach()
    list(LENGTH labels count)
    if("none" IN_LIST labels AND count GREATER 1)
      message(FATAL_ERROR "test ${test} needs none and yet ${labels}")
    endif()
  endforeach()
endfunction()

# At the end of the whole tree, every folder that adds tests has checked
# them: one that forgot would let any label through. (CMake 3.25 reads a
# test's properties in its own folder only, so each folder checks its own.)
function(quendal_check_every_folder_checks)
  # Once more at the very end, after the top folder's own check.
  if(NOT ARGV0 STREQUAL "last")
    cmake_language(DEFER CALL quendal_check_every_folder_checks last)
    return()
  endif()
  get_property(checked GLOBAL PROPERTY QUENDAL_LABELS_CHECKED)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(tests DIRECTORY "${folder}" PROPERTY TESTS)
    if(tests AND NOT folder IN_LIST checked)
      message(FATAL_ERROR "${folder} adds tests (${tests}) but does not check their labels:"
        " cmake_language(DEFER CALL quendal_check_test_labels) there")
    endif()
    get_property(below DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
get_property(quendal_every_folder_deferred GLOBAL PROPERTY QUENDAL_EVERY_FOLDER_DEFERRED SET)
if(NOT quendal_every_folder_deferred)
  set_property(GLOBAL PROPERTY QUENDAL_EVERY_FOLDER_DEFERRED TRUE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quendal_check_every_folder_checks)
endif()

# A test that reports itself skipped, so that the gap shows. The reason goes
# in as an argument: any quote in it stays text.
function(quendal_add_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"$1\"; exit 77" sh "not run: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  quendal_test_needs(${name} NEEDS ${ARGN})
endfunction()

# What runs this tree's programs: nothing natively, QEMU for another Linux
# architecture, Wine for Windows (and QEMU under 32-bit Wine where the
# kernel refuses 32-bit code).
set(QUENDAL_PROGRAM_NEEDS)
if(CMAKE_CROSSCOMPILING_EMULATOR AND WIN32)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 quendal_wine_arch)
  set(QUENDAL_PROGRAM_NEEDS wine)
  if(quendal_wine_arch STREQUAL "win32")
    set(QUENDAL_PROGRAM_NEEDS wine32)
    if(NOT DEFINED quendal_x86_mode)  # Windows tests chosen by hand
      execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/x86-32 probe
        OUTPUT_VARIABLE quendal_x86_mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(quendal_x86_mode STREQUAL "emulated")
      list(APPEND QUENDAL_PROGRAM_NEEDS qemu)
    endif()
  endif()
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  set(QUENDAL_PROGRAM_NEEDS qemu)
endif()
