# Cross build of the Windows programs with Debian's mingw-w64 compiler
# (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DOSTREL_TESTS=OFF
# The programs are linked statically, so the .exe files need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triplet of the mingw-w64 tools")
# A batch converts on several threads (std::thread): Debian ships the
# compiler in two thread models, and only the POSIX one has std::thread.
find_program(MINGW_POSIX_CXX ${MINGW_PREFIX}-g++-posix)
if(MINGW_POSIX_CXX)
  set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
else()
  set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc)
  set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++)
endif()
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
