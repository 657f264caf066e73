set(eventkit_generator_sources ${CMAKE_CURRENT_LIST_DIR}/eventkit_generator.cpp ${CMAKE_CURRENT_LIST_DIR}/eventkit_series.cpp)
dayvane_benchmark(bench_eventkit_store
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventkit_store.cpp ${eventkit_generator_sources}
  LIBS eventkit foundation PkgConfig::LIBICAL fmt::fmt)
if(TARGET bench_eventkit_store)
  add_executable(bench_eventkit_generate ${CMAKE_CURRENT_LIST_DIR}/eventkit_generate.cpp ${eventkit_generator_sources})
  target_compile_options(bench_eventkit_generate PRIVATE ${DAYVANE_WARNINGS})
  target_link_libraries(bench_eventkit_generate PRIVATE fmt::fmt)
endif()
