# The unit tests of the text and file layers and of the readers, built with em++ and run
# by node, so that what the page's C++ library does under Emscripten's libc++ is tested as
# the desktop's is: `cmake --build build-web --target ktd_web_tests`, then
# `ctest --test-dir build-web -L web`. GoogleTest is compiled from Debian's sources.
set(KTD_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")
if(NOT EXISTS ${KTD_GTEST_SOURCE}/src/gtest-all.cc)
  message(STATUS "No GoogleTest sources in ${KTD_GTEST_SOURCE}: the web build has no unit tests")
  return()
endif()

add_library(ktd_web_gtest STATIC EXCLUDE_FROM_ALL
  ${KTD_GTEST_SOURCE}/src/gtest-all.cc ${KTD_GTEST_SOURCE}/src/gtest_main.cc)
target_include_directories(ktd_web_gtest SYSTEM PUBLIC ${KTD_GTEST_SOURCE}/include)
target_include_directories(ktd_web_gtest PRIVATE ${KTD_GTEST_SOURCE})

add_executable(ktd_web_tests EXCLUDE_FROM_ALL
  tests/text/cp932_test.cpp tests/text/integer_test.cpp tests/text/sjis_test.cpp
  tests/data/textio_test.cpp tests/formats/textscan_test.cpp tests/host/settings_test.cpp
  tests/host/web_inflate_test.cpp tests/formats/deflate_test.cpp)
set_target_properties(ktd_web_tests PROPERTIES SUFFIX ".js")
target_compile_options(ktd_web_tests PRIVATE ${KTD_WARN_FLAGS})
target_include_directories(ktd_web_tests PRIVATE tests)
target_compile_definitions(ktd_web_tests PRIVATE KTD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KTD_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(ktd_web_tests PRIVATE ktdweb ktd_web_gtest)
# The tests' temporary folders and fixtures are the real files; one file, as the
# build tools are (the toolchain's loader of a separate .wasm fails under current node).
target_link_options(ktd_web_tests PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

enable_testing()
# There is no CP932 iconv here to hold the table against.
add_test(NAME web.unit COMMAND ${KTD_NODE} $<TARGET_FILE:ktd_web_tests> --gtest_filter=-Cp932Table.*)
set_tests_properties(web.unit PROPERTIES LABELS web TIMEOUT 300)
