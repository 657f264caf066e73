# Shared build rules. Every target of the project goes through one of these,
# so warnings and sanitizers are the same everywhere.

set(DAYVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(DAYVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DAYVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# dayvane_library(NAME [SHARED|OBJECT|STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The include root of a platform library is platform/, so users write
# #include <foundation/NSDate.h>.
function(dayvane_library name)
  cmake_parse_arguments(ARG "SHARED;OBJECT;STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;INCLUDE_ROOT" ${ARGN})
  set(kind SHARED)
  if(ARG_OBJECT)
    set(kind OBJECT)
  elseif(ARG_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${DAYVANE_WARNINGS})
  if(ARG_INCLUDE_ROOT)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_ROOT})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/platform)
  endif()
  if(ARG_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS})
  endif()
  if(ARG_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
  endif()
  if(kind STREQUAL "SHARED")
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
  endif()
endfunction()

# dayvane_test(NAME SOURCES ... LIBS ...): one GoogleTest program, each case a CTest test.
function(dayvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${DAYVANE_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dayvane_test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    DAYVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DAYVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
    DAYVANE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "TZ=UTC;LC_ALL=C.UTF-8")
endfunction()

# dayvane_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer harness (DAYVANE_FUZZ builds only).
function(dayvane_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT DAYVANE_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${DAYVANE_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# dayvane_benchmark(NAME SOURCES ... LIBS ...): a Google Benchmark program.
function(dayvane_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(DAYVANE_FUZZ OR NOT DAYVANE_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${DAYVANE_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
