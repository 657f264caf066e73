dayvane_fuzzer(fuzz_string_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/string_table.cpp LIBS foundation)
