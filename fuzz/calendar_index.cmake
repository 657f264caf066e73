dayvane_fuzzer(fuzz_calendar_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_index.cpp LIBS eventkit foundation)
