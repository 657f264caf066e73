if(TARGET dayvane_saver)
  dayvane_benchmark(bench_saver_frame
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/saver_frame.cpp
    LIBS dayvane_saver)
  if(TARGET bench_saver_frame)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(BENCH_XCB REQUIRED IMPORTED_TARGET xcb)
    target_link_libraries(bench_saver_frame PRIVATE PkgConfig::BENCH_XCB)
    # Beside the saver, so that the session finds the bundles as the program does.
    set_target_properties(bench_saver_frame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/hosts/saver)
    add_dependencies(bench_saver_frame dayvane_bundle)
  endif()
endif()
