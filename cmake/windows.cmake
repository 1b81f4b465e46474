# The Windows build (scripts/windows.sh, cross-built with
# cmake/mingw-w64-x86_64.cmake): the file core, vexilo-swap.exe and their
# tests, which run under Wine; and vexilo.exe when Qt for Windows is there
# (scripts/windows-qt.sh builds it, statically).

# Statically linked, the C++ runtime and winpthreads too: each .exe runs on
# its own, with no DLL to ship beside it.
# Qt for Windows, from the cache scripts/windows-qt.sh fills (windows.sh
# hands over where it is, and where the entries built beside it are:
# VEXILO_WINDOWS_PREFIXES); without it, the file core and vexilo-swap alone.
set(VEXILO_WINDOW OFF)
set(VEXILO_CMYK_PROFILES OFF)
if(VEXILO_QT_WINDOWS_PREFIX)
  # Qt's modules in folders of their own, beside qtbase's.
  set(QT_ADDITIONAL_PACKAGES_PREFIX_PATH ${VEXILO_WINDOWS_PREFIXES})
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
  set(VEXILO_WINDOW ON)
  include(cmake/windows_libraries.cmake)
else()
  set(CMAKE_AUTOMOC OFF)
endif()
add_link_options(-static -static-libgcc -static-libstdc++)
# Release programs without their symbols: vexilo.exe with Qt linked in is
# half the size.
add_link_options($<$<CONFIG:Release>:-s>)
# Every program in one folder, so the tests find vexilo-swap.exe and their
# helper beside themselves.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Windows 10's API, wide-character (W) functions, and no min/max macros.
add_compile_definitions(_WIN32_WINNT=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)

add_subdirectory(src/core)
add_subdirectory(src/cli)
if(VEXILO_WINDOW)
  include(GNUInstallDirs)
  add_subdirectory(resources)
  add_subdirectory(src/picture)
  add_subdirectory(src/ui)
endif()

# The floor vexilo-swap.exe is measured against under Wine: bench/cli/windows.sh.
if(VEXILO_BUILD_BENCH)
  add_executable(vexilo_bench_bare_swap_win32 bench/cli/bare_swap_win32.cpp)
  target_link_options(vexilo_bench_bare_swap_win32 PRIVATE -municode)
  set_target_properties(vexilo_bench_bare_swap_win32 PROPERTIES OUTPUT_NAME bare_swap_win32)
endif()

if(VEXILO_BUILD_TESTS)
  enable_testing()
  # GoogleTest first (tests/windows builds it), then the core's tests that
  # hold on both systems and the portable helpers they share.
  add_subdirectory(tests/windows)
  add_subdirectory(tests/support)
  add_subdirectory(tests/core)
endif()
