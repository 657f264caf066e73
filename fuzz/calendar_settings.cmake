dayvane_fuzzer(fuzz_calendar_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_settings.cpp
  LIBS dayvane_plugin_objects dayvane_shared_objects)
