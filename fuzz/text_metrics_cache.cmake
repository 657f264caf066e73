dayvane_fuzzer(fuzz_text_metrics_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_metrics_cache.cpp LIBS uikit foundation)
