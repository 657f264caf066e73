# cmake --install BUILD --prefix PREFIX: the programs in PREFIX/bin, the
# platform libraries, the font substitution table and the bundles in
# PREFIX/lib/dayvane (where the programs look, beside themselves), the sample
# device in PREFIX/share/dayvane/device, and the systemd user unit, its paths
# made for PREFIX, in PREFIX/share/systemd/user (where the user's systemd
# looks for ~/.local and /usr/local alike).
set(DAYVANE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/dayvane)

foreach(program dayvane-lockscreen dayvane-settings dayvane-sim dayvane-saver)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
foreach(library runtime substrate foundation coregraphics uikit uikit_drawing eventkit springboard preferences)
  if(TARGET ${library})
    install(TARGETS ${library} LIBRARY DESTINATION ${DAYVANE_INSTALL_LIBDIR})
  endif()
endforeach()
if(TARGET uikit_drawing)
  install(FILES ${PROJECT_BINARY_DIR}/lib/fontsubstitutions.plist DESTINATION ${DAYVANE_INSTALL_LIBDIR})
endif()
foreach(bundle dayvane_bundle dayvane_settings_bundle)
  if(TARGET ${bundle})
    get_target_property(bundle_dir ${bundle} DAYVANE_BUNDLE_DIR)
    get_target_property(executable ${bundle} OUTPUT_NAME)
    get_filename_component(bundle_name ${bundle_dir} NAME)
    # The executable as a target, so that it gets the installed search path.
    install(TARGETS ${bundle} LIBRARY DESTINATION ${DAYVANE_INSTALL_LIBDIR}/bundles/${bundle_name})
    install(DIRECTORY ${bundle_dir} DESTINATION ${DAYVANE_INSTALL_LIBDIR}/bundles PATTERN ${executable} EXCLUDE)
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/device DESTINATION ${CMAKE_INSTALL_DATADIR}/dayvane)

# The unit names the program where this install puts it, which is known
# only when installing (--prefix).
install(CODE "
  set(unit_bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/examples/systemd/dayvane-lockscreen.service.in\"
    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user/dayvane-lockscreen.service\" @ONLY)
  message(STATUS \"Installing: \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user/dayvane-lockscreen.service\")
")

# xsecurelock's saver module, naming the installed saver.
if(TARGET dayvane-saver)
  install(CODE "
    set(saver_program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dayvane-saver\")
    configure_file(\"${PROJECT_SOURCE_DIR}/examples/xsecurelock/saver_dayvane.in\"
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/dayvane/saver_dayvane\" @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    message(STATUS \"Installing: \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/dayvane/saver_dayvane\")
  ")
endif()
