# Checking builds, each in a build tree of its own (scripts/sanitizers.sh,
# scripts/fuzz.sh); the normal build is left as it is.
#
# VEXILO_SANITIZE: "address,undefined" or "thread". Every report ends the
# program that made it (no recovery), so any finding fails its test.
# VEXILO_FUZZ: the fuzz targets of fuzz/, built with libFuzzer (clang).
set(VEXILO_SANITIZE "" CACHE STRING "Sanitizers to build everything with (address,undefined or thread)")
option(VEXILO_FUZZ "Build the fuzz targets (clang's libFuzzer, with AddressSanitizer and UBSan)" OFF)

if(VEXILO_FUZZ AND NOT VEXILO_SANITIZE)
  set(VEXILO_SANITIZE address,undefined)
endif()

if(VEXILO_SANITIZE)
  add_compile_options(-fsanitize=${VEXILO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VEXILO_SANITIZE})
endif()
# Every library the fuzz targets link is built to guide the fuzzer by its
# coverage; the targets themselves link libFuzzer (fuzz/CMakeLists.txt).
if(VEXILO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
