dayvane_benchmark(bench_foundation_calendar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_calendar.cpp
  LIBS foundation)
