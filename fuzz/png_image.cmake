dayvane_fuzzer(fuzz_png_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_image.cpp LIBS coregraphics)
