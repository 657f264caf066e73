dayvane_benchmark(bench_calendar_db
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_db.cpp ${CMAKE_CURRENT_LIST_DIR}/eventkit_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/eventkit_series.cpp
  LIBS dayvane_plugin_objects dayvane_shared_objects fmt::fmt)
