# Shared helpers for every target of the project.

# Warnings are errors in our own code; third-party headers come in as SYSTEM includes.
function(catalive_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
  # g++ 12 reports std::string concatenation at -O2 and above as overlapping memcpy (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# catalive_library(NAME engine SOURCES ... DEPS ...) defines catalive_<NAME> rooted at its layer (platform/ or src/),
# so headers are included as "<folder>/<Header>.h".
function(catalive_library)
  cmake_parse_arguments(ARG "" "NAME;ROOT" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(catalive_${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(catalive_${ARG_NAME} PUBLIC ${ARG_ROOT})
  target_link_libraries(catalive_${ARG_NAME} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  catalive_warnings(catalive_${ARG_NAME})
endfunction()

# The leak check at exit stops every thread and reads their TLS. GCC 12's and clang 14's runtimes take a
# dynamic TLS block that happens to sit 16 bytes into a page (Mesa's threads have them) for an old-glibc
# header and read two words before it, so now and then the check dies with "Tracer caught signal 11"
# after a passing test. Not intercepting __tls_get_addr avoids that; static TLS is still scanned.
set(CATALIVE_ASAN_OPTIONS "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0")

# catalive_test(NAME engine SOURCES ... DEPS ...) defines one GoogleTest binary.
# Tests run from the source tree's root so fixtures and assets resolve by relative path.
function(catalive_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(catalive_${ARG_NAME}_tests ${ARG_SOURCES})
  target_link_libraries(catalive_${ARG_NAME}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(catalive_${ARG_NAME}_tests PRIVATE
    CATALIVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" CATALIVE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  catalive_warnings(catalive_${ARG_NAME}_tests)
  gtest_discover_tests(catalive_${ARG_NAME}_tests
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=${CATALIVE_ASAN_OPTIONS};UBSAN_OPTIONS=print_stacktrace=1;TSAN_OPTIONS=second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
endfunction()
