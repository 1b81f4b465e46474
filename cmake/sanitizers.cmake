# Checking builds, each in a build tree of its own (scripts/sanitizers.sh,
# scripts/fuzz.sh); the normal build is left as it is.
#
# VEXILO_SANITIZE: "address,undefined" or "thread". Every report ends the
# program that made it (no recovery), so any finding fails its test.
set(VEXILO_SANITIZE "" CACHE STRING "Sanitizers to build everything with (address,undefined or thread)")

if(VEXILO_SANITIZE)
  add_compile_options(-fsanitize=${VEXILO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VEXILO_SANITIZE})
endif()
