dayvane_fuzzer(fuzz_event_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_text.cpp LIBS eventkit foundation)
