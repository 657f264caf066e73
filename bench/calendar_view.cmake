dayvane_benchmark(bench_calendar_view
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_view.cpp
  LIBS dayvane_plugin_objects dayvane_shared_objects)
if(TARGET bench_calendar_view)
  target_compile_definitions(bench_calendar_view PRIVATE DAYVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
