# Which Windows tests run, as QUENDAL_WINE_TESTS:
#   all         the whole suite under Wine
#   subset      a chosen subset that still proves the program: 32-bit code
#               runs here only through QEMU, about a minute per process
#   unrunnable  none can run (QUENDAL_WINE_UNRUNNABLE says why); one test
#               reports itself as skipped, so that the gap shows
#   none        built, not run: no emulator is set
# -DQUENDAL_WINE_TESTS=all runs the whole suite even under QEMU (hours).
if(DEFINED QUENDAL_WINE_TESTS)
  message(STATUS "Windows tests: ${QUENDAL_WINE_TESTS}, as set")
  return()
endif()
set(QUENDAL_WINE_TESTS none)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 quendal_wine_arch)
  set(QUENDAL_WINE_TESTS all)
  set(quendal_wine_detail "")
  if(quendal_wine_arch STREQUAL "win32")
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/x86-32 probe
      OUTPUT_VARIABLE quendal_x86_mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(quendal_x86_mode STREQUAL "emulated")
      set(QUENDAL_WINE_TESTS subset)
    elseif(NOT quendal_x86_mode STREQUAL "native")
      set(QUENDAL_WINE_TESTS unrunnable)
      set(QUENDAL_WINE_UNRUNNABLE "this machine runs no 32-bit x86 code; scripts/x86-32 setup registers QEMU")
    endif()
    set(quendal_wine_loader /usr/lib/wine/wine)
    set(quendal_wine_detail "; 32-bit code runs ${quendal_x86_mode}")
  else()
    set(quendal_wine_loader /usr/lib/wine/wine64)
  endif()
  if(NOT EXISTS ${quendal_wine_loader})
    set(QUENDAL_WINE_TESTS unrunnable)
    set(QUENDAL_WINE_UNRUNNABLE "Wine's ${quendal_wine_arch} loader ${quendal_wine_loader} is not installed")
  endif()
  message(STATUS "Windows tests: ${QUENDAL_WINE_TESTS} (${quendal_wine_arch}${quendal_wine_detail})")
endif()
