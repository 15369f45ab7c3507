# Cross build for one Linux target of cmake/linux-targets.txt, named by its
# Debian architecture in QUENDAL_DEBIAN_ARCH: Debian's cross compiler, every
# program static, each run through its QEMU emulator by name (nothing is
# registered with binfmt_misc for foreign programs).
set(CMAKE_SYSTEM_NAME Linux)
# The compiler checks read this file again, in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENDAL_DEBIAN_ARCH)

execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/linux-targets row "${QUENDAL_DEBIAN_ARCH}"
  OUTPUT_VARIABLE quendal_row OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE quendal_row_error RESULT_VARIABLE quendal_row_result)
if(NOT quendal_row_result EQUAL 0)
  message(FATAL_ERROR "${quendal_row_error}")
endif()
separate_arguments(quendal_row UNIX_COMMAND "${quendal_row}")
list(GET quendal_row 1 QUENDAL_TRIPLET)
list(GET quendal_row 2 quendal_qemu)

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
set(QUENDAL_STATIC ON)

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
