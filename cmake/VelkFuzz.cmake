# The fuzz build: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer on every
# library of ours, so that a fault deep inside a parser stops the run where it happens. Undefined
# behaviour is fatal, or the fuzzer would pass over it. Qt's own range checks in its inline
# code (Q_ASSERT) stay on in every build type.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++), not ${CMAKE_CXX_COMPILER_ID}")
endif()
set(VELK_SANITIZERS address,undefined)
add_compile_options(-fsanitize=fuzzer-no-link,${VELK_SANITIZERS} -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)
add_link_options(-fsanitize=${VELK_SANITIZERS})
add_compile_definitions(QT_FORCE_ASSERTS)

# velk_add_fuzzer(<name> SOURCE <file> LINK ...): one libFuzzer executable velk-fuzz-<name>.
function(velk_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "LINK" ${ARGN})
  add_executable(velk-fuzz-${name} ${ARG_SOURCE})
  target_compile_options(velk-fuzz-${name} PRIVATE -Wall -Wextra)
  target_link_options(velk-fuzz-${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(velk-fuzz-${name} PRIVATE velk_fuzz_support ${ARG_LINK})
endfunction()
