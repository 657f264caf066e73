if(TARGET dayvane_lockscreen_session)
  dayvane_fuzzer(fuzz_lockscreen_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/lockscreen_options.cpp
                 LIBS dayvane_lockscreen_session)
endif()
