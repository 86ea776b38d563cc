# Instrumentation for the fuzz targets in fuzz/ (KELPDAY_FUZZ=ON): every
# library is built with libFuzzer's coverage and with AddressSanitizer and
# UndefinedBehaviorSanitizer, so a target finds faults in the code it calls.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELPDAY_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
