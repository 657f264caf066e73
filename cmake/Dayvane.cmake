# Shared build rules. Every target of the project goes through one of these,
# so warnings and sanitizers are the same everywhere.

set(DAYVANE_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(DAYVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DAYVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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

# dayvane_bundle(TARGET RESOURCES DIR SOURCES ... LIBS ...): a loadable bundle
# in the build tree, bundles/NAME.bundle, with the executable that its
# Info.plist names (CFBundleExecutable; NAME is that name too), Info.plist and
# every other file of the resource folder DIR, localized folders included.
# Hosts find it through the target's DAYVANE_BUNDLE_DIR property.
function(dayvane_bundle target)
  cmake_parse_arguments(ARG "" "RESOURCES" "SOURCES;LIBS" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_RESOURCES}/Info.plist)
  file(READ ${ARG_RESOURCES}/Info.plist info)
  if(NOT info MATCHES "<key>CFBundleExecutable</key>[ \t\r\n]*<string>([^<]+)</string>")
    message(FATAL_ERROR "${ARG_RESOURCES}/Info.plist names no CFBundleExecutable")
  endif()
  set(executable ${CMAKE_MATCH_1})
  set(bundle_dir ${PROJECT_BINARY_DIR}/bundles/${executable}.bundle)

  file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS RELATIVE ${ARG_RESOURCES} ${ARG_RESOURCES}/*)
  set(copies)
  foreach(resource ${resource_files})
    get_filename_component(resource_folder ${bundle_dir}/${resource} DIRECTORY)
    add_custom_command(OUTPUT ${bundle_dir}/${resource}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${resource_folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${ARG_RESOURCES}/${resource} ${bundle_dir}/${resource}
      DEPENDS ${ARG_RESOURCES}/${resource}
      VERBATIM)
    list(APPEND copies ${bundle_dir}/${resource})
  endforeach()
  add_custom_target(${target}_resources DEPENDS ${copies})

  add_library(${target} MODULE ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${DAYVANE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${executable}
    LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}
    DAYVANE_BUNDLE_DIR ${bundle_dir})
  add_dependencies(${target} ${target}_resources)
endfunction()
