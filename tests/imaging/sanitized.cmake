# The engine's own parsers built once more with AddressSanitizer and UBSan, in every build, and
# fuzzed for a bounded time (label "asan"). The whole suite runs under the sanitizers in a build
# configured with -DPAPYRION_SANITIZE=ON (scripts/sanitize.sh); ctest -L asan there runs these.
set(PAPYRION_FUZZ_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/imaging/fuzz_parsers.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/tiffdirectorywalk.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/dcxtable.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/gemimgcodec.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/tgapagereader.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/rasterencoders.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/colourquantizer.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/log.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/imagelimits.cpp
  ${CMAKE_SOURCE_DIR}/src/imaging/imageops.cpp)
add_executable(imaging_fuzz_parsers ${PAPYRION_FUZZ_SOURCES})
set_target_properties(imaging_fuzz_parsers PROPERTIES AUTOMOC OFF)
target_include_directories(imaging_fuzz_parsers PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(imaging_fuzz_parsers PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -g -O1)
target_link_options(imaging_fuzz_parsers PRIVATE -fsanitize=address,undefined)
target_link_libraries(imaging_fuzz_parsers PRIVATE Qt6::Core Qt6::Gui)
add_test(NAME imaging_fuzz_parsers COMMAND imaging_fuzz_parsers --seconds 8)
set_tests_properties(imaging_fuzz_parsers PROPERTIES
  LABELS "imaging;asan;fuzz" TIMEOUT 120
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
set_tests_properties(imaging_test_malformedfiles PROPERTIES LABELS "imaging;asan")
