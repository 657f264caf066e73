dayvane_benchmark(bench_uikit_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit_text.cpp
  LIBS uikit)
