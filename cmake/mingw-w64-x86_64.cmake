# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX
# threads flavour, which std::thread and std::mutex need), as
# scripts/windows.sh does.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXILO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXILO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXILO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXILO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEXILO_MINGW_TRIPLET})
# Qt for Windows and the libraries the window links (scripts/windows-qt.sh)
# are found in their own prefixes.
list(APPEND CMAKE_FIND_ROOT_PATH ${VEXILO_QT_WINDOWS_PREFIX} ${VEXILO_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run here through Wine (tests, try_run).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
