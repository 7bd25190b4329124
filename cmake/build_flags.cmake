# Compile and link flags of every target of ours, on one interface target that each library,
# program, test, benchmark and fuzz target links PRIVATE: warnings always; AddressSanitizer and
# UndefinedBehaviorSanitizer with VELTRAPAX_SANITIZE; libFuzzer's coverage feedback with
# VELTRAPAX_FUZZ, so every fuzz target sees the branches of all the code it feeds.
add_library(veltrapax_build_flags INTERFACE)
target_compile_options(veltrapax_build_flags INTERFACE -Wall -Wextra)

if(VELTRAPAX_SANITIZE)
  target_compile_options(veltrapax_build_flags INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(veltrapax_build_flags INTERFACE -fsanitize=address,undefined)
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
