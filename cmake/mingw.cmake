# Cross build for Windows with Debian's MinGW-w64; the including toolchain
# file sets QUENDAL_MINGW_ARCH (i686 or x86_64) and CMAKE_SYSTEM_PROCESSOR.
# POSIX threads: GoogleTest needs std::mutex.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUENDAL_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENDAL_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${QUENDAL_MINGW_ARCH}-w64-mingw32-windres)
# windres preprocesses with the build's own compiler, not with whichever
# MinGW gcc the system's alternatives name.
set(CMAKE_RC_FLAGS_INIT "--preprocessor=${CMAKE_C_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED")

set(CMAKE_FIND_ROOT_PATH /usr/${QUENDAL_MINGW_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its own C++ runtime: nothing but the system's DLLs.
# Always, whatever QUENDAL_STATIC says, and so with the notices of that runtime.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(QUENDAL_STATIC ON)
