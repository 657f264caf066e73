dayvane_benchmark(bench_uikit_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit_render.cpp
  LIBS uikit)
