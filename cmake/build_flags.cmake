# Compile and link flags of every target of ours, on one interface target that each library,
# program, test, benchmark and fuzz target links PRIVATE: warnings always; AddressSanitizer and
# UndefinedBehaviorSanitizer, with warnings as errors, with VELTRAPAX_SANITIZE; libFuzzer's coverage
# feedback with VELTRAPAX_FUZZ, so every fuzz target sees the branches of all the code it feeds.
add_library(veltrapax_build_flags INTERFACE)
target_compile_options(veltrapax_build_flags INTERFACE -Wall -Wextra)

if(VELTRAPAX_SANITIZE)
  target_compile_options(veltrapax_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(veltrapax_build_flags INTERFACE -fsanitize=address,undefined)
  # Warnings fail this build (clang's, beside the ones gcc shows in the release build), so a change
  # that brings one stops here; the release build only shows them, so a newer compiler's new
  # warning never stops someone building the program.
  target_compile_options(veltrapax_build_flags INTERFACE -Werror)
endif()

if(VELTRAPAX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELTRAPAX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++): "
                        "${CMAKE_CXX_COMPILER_ID} has no libFuzzer")
  endif()
  # Linked too, so programs without libFuzzer's main still find the coverage callbacks.
  target_compile_options(veltrapax_build_flags INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(veltrapax_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# veltrapax_sanitizer_env(OUT [NO_LEAK_CHECK]): the environment a test of the sanitizer build runs
# in (empty otherwise). Leak detection is on unless NO_LEAK_CHECK; known leaks of third-party
# libraries are suppressed by tests/lsan.supp, never leaks of ours.
function(veltrapax_sanitizer_env out)
  cmake_parse_arguments(E "NO_LEAK_CHECK" "" "" ${ARGN})
  set(env "")
  if(VELTRAPAX_SANITIZE)
    if(E_NO_LEAK_CHECK)
      set(leaks 0)
    else()
      set(leaks 1)
    endif()
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=${leaks}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()
