# Instrumented builds. LUMRA_SANITIZE=address gives AddressSanitizer with
# UndefinedBehaviorSanitizer (every undefined-behaviour report ends the run);
# LUMRA_SANITIZE=thread gives ThreadSanitizer. LUMRA_FUZZ=ON (clang only)
# adds libFuzzer's coverage to an address build and the fuzz/ programs.
set(LUMRA_SANITIZE "" CACHE STRING "Sanitizers: address (with undefined) or thread")
option(LUMRA_FUZZ "Build the libFuzzer programs in fuzz/ (needs clang)" OFF)
if(LUMRA_FUZZ AND NOT LUMRA_SANITIZE)
  set(LUMRA_SANITIZE address)
endif()

if(LUMRA_SANITIZE STREQUAL "address")
  set(lumra_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(LUMRA_SANITIZE STREQUAL "thread")
  set(lumra_sanitize_flags -fsanitize=thread)
elseif(LUMRA_SANITIZE)
  message(FATAL_ERROR "LUMRA_SANITIZE must be address or thread, not ${LUMRA_SANITIZE}")
endif()
if(lumra_sanitize_flags)
  # -O1 keeps the instrumented tests quick without hiding the stack traces.
  # No hardening flags here: fortified string calls would slip past the
  # sanitizers' own checks of the same calls.
  set(CMAKE_CXX_FLAGS_RELEASE "-O1")
  set(CMAKE_C_FLAGS_RELEASE "-O1")
  add_compile_options(${lumra_sanitize_flags} -fno-omit-frame-pointer -g)
  add_link_options(${lumra_sanitize_flags})
endif()
if(LUMRA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
