# What the Windows build (cmake/mingw-w64.cmake) holds: the console merger, its test
# suite run under Wine, and its zip. The windowed merger needs Qt, of which Debian has
# no mingw build; the benchmarks and the fuzz targets measure and search the Linux
# program. None of them is built here.
message(STATUS "Windows build: torvanel.exe, its tests (under Wine) and its zip; "
               "the GUI, the benchmarks and the fuzz targets are Linux-only and skipped")

# Every program of this build that CMake or CTest runs (the tests, their discovery)
# runs under Wine, in a prefix of this build folder.
find_program(TORVANEL_WINE wine)
if(NOT TORVANEL_WINE)
  message(WARNING "Wine is not installed (scripts/setup installs it): the tests of this build cannot run.")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run ${CMAKE_BINARY_DIR}/wine)
# The tests are listed when CTest runs them, so that building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest from Debian's source package, built with this toolchain.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)
enable_testing()

# The program's resources (version, icon, manifest) go through mingw's windres.
enable_language(RC)

# The zip holds the program at its top.
set(CMAKE_INSTALL_BINDIR .)

add_subdirectory(files)
add_subdirectory(console)
add_subdirectory(tests/support)
add_subdirectory(tests/console)
add_subdirectory(packaging/windows)
