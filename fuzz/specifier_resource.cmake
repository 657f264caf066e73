dayvane_fuzzer(fuzz_specifier_resource SOURCES ${CMAKE_CURRENT_LIST_DIR}/specifier_resource.cpp
  LIBS preferences foundation runtime)
