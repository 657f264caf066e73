dayvane_fuzzer(fuzz_property_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_list.cpp LIBS foundation)
