dayvane_benchmark(bench_eventkit_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventkit_store.cpp ${CMAKE_CURRENT_LIST_DIR}/eventkit_generator.cpp
  LIBS eventkit foundation PkgConfig::LIBICAL fmt::fmt)
if(TARGET bench_eventkit_store)
  add_executable(bench_eventkit_generate
    ${CMAKE_CURRENT_LIST_DIR}/eventkit_generate.cpp ${CMAKE_CURRENT_LIST_DIR}/eventkit_generator.cpp)
  target_compile_options(bench_eventkit_generate PRIVATE ${DAYVANE_WARNINGS})
  target_link_libraries(bench_eventkit_generate PRIVATE fmt::fmt)
endif()
