# Cross build for one Linux target of cmake/linux-targets.txt, named by its
# Debian architecture in QUENDAL_DEBIAN_ARCH: Debian's cross compiler, every
# program static, each run through its QEMU emulator by name (nothing is
# registered with binfmt_misc for foreign programs).
set(CMAKE_SYSTEM_NAME Linux)
# The compiler checks read this file again, in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENDAL_DEBIAN_ARCH)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/linux-targets.txt quendal_targets REGEX "^[a-z]")
foreach(row IN LISTS quendal_targets)
  string(REGEX MATCHALL "[^ ]+" fields "${row}")
  list(GET fields 0 arch)
  if(arch STREQUAL "${QUENDAL_DEBIAN_ARCH}")
    list(GET fields 1 QUENDAL_TRIPLET)
    list(GET fields 2 quendal_qemu)
  endif()
endforeach()
if(NOT QUENDAL_TRIPLET)
  message(FATAL_ERROR "QUENDAL_DEBIAN_ARCH '${QUENDAL_DEBIAN_ARCH}' is not in linux-targets.txt")
endif()

string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${QUENDAL_TRIPLET})
set(CMAKE_C_COMPILER ${QUENDAL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUENDAL_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${QUENDAL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static, as the amd64 product is, and so the emulator needs no root of
# target libraries; the test programs too.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# i386 runs natively where the kernel allows 32-bit code.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${quendal_qemu}-static)
if(QUENDAL_DEBIAN_ARCH STREQUAL "i386")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/x86-32 probe
    OUTPUT_VARIABLE quendal_x86_mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(quendal_x86_mode STREQUAL "native")
    unset(CMAKE_CROSSCOMPILING_EMULATOR)
  endif()
endif()

# glibc's time_t is 32 bits on the 32-bit targets unless asked, and ends on
# 2038-01-19; _TIME_BITS=64 is taken only with _FILE_OFFSET_BITS=64. Asked in
# the flags that every translation unit starts from: the program, its tests,
# GoogleTest and the compiler checks. On the 64-bit targets, whose time_t has
# 64 bits already, a static program comes out the same to the byte.
set(CMAKE_C_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
