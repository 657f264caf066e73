dayvane_fuzzer(fuzz_calendar_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_file.cpp LIBS eventkit foundation)
