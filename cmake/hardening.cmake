# Optimised builds, and so the Debian package made from them, are hardened as
# Debian hardens its own packages (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all): a strong stack protector, checked
# string and memory functions (_FORTIFY_SOURCE=2), stack clash protection,
# control-flow protection, relocations made read-only at start-up (relro and
# now) and position-independent programs.
#
# _FORTIFY_SOURCE only works with optimisation, so Debug builds are left as
# they are.

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

# Code compiled position-independent (PIE for programs, PIC for libraries).
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(vexilo_hardened_configs Release,RelWithDebInfo,MinSizeRel)

set(vexilo_hardening_compile_options
  -fstack-protector-strong
  -Wformat -Werror=format-security)
# The sanitizers check memory themselves, and their checks miss what the
# checked functions of _FORTIFY_SOURCE take over (cmake/sanitizers.cmake).
if(NOT VEXILO_SANITIZE)
  # Another definition (some compilers' default) would clash with ours.
  list(APPEND vexilo_hardening_compile_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
# Not every target has these (-fcf-protection is x86 only).
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VEXILO_COMPILER_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND vexilo_hardening_compile_options ${flag})
  endif()
endforeach()

foreach(option IN LISTS vexilo_hardening_compile_options)
  add_compile_options($<$<CONFIG:${vexilo_hardened_configs}>:${option}>)
endforeach()
add_link_options($<$<CONFIG:${vexilo_hardened_configs}>:LINKER:-z,relro,-z,now>)
# Programs linked as PIE. Given here rather than by CheckPIESupported, which
# would put -pie after a program's own link options and so undo the
# -static-pie that vexilo-swap links with (src/cli).
check_linker_flag(CXX -pie VEXILO_LINKER_HAS_PIE)
if(VEXILO_LINKER_HAS_PIE)
  add_link_options($<$<AND:$<CONFIG:${vexilo_hardened_configs}>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-pie>)
endif()
