# Cross build of the console merger for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64, posix thread model), from the same tree:
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64.cmake
# torvanel.exe links the C++ runtime, libgcc and winpthreads statically, so the one
# file runs on a Windows machine with nothing else installed. The tests of this build
# run under Wine (cmake/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORVANEL_MINGW x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex through winpthreads.
set(CMAKE_C_COMPILER ${TORVANEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORVANEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TORVANEL_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVANEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
