if(TARGET dayvane_settings_host)
  dayvane_fuzzer(fuzz_settings_step SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_step.cpp LIBS dayvane_settings_host)
endif()
