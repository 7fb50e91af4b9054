# `cmake --install <build> --prefix <run directory>` lays out a ward's installation: the program and
# the setup tool at the top of the run directory (the program's own folder is its run directory),
# and under share/ what the setup needs to lay out the databases and documents without the checkout,
# the menu entry and the icon. The ward's data are made by the setup tool, never by the install.
install(TARGETS corvalen corvalen-setup RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/corvalen/data)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/templates/ DESTINATION share/corvalen/templates)
install(FILES ${PROJECT_SOURCE_DIR}/app/corvalen.png DESTINATION share/icons/hicolor/256x256/apps)
# The menu entry names the program by its installed path, known only at install time.
install(CODE "
  set(CORVALEN_EXEC \"\${CMAKE_INSTALL_PREFIX}/corvalen\")
  set(CORVALEN_ICON \"\${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/corvalen.png\")
  configure_file(\"${PROJECT_SOURCE_DIR}/app/corvalen.desktop.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/corvalen.desktop\" @ONLY)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/corvalen.desktop\")
")
