# What an installation holds: the programs (korvane-render goes to libexec from src/cli), the
# help page, the desktop entry, icons and AppStream metadata, manual pages, shell completion and
# the licence. The Debian package (cmake/Packaging.cmake) is made from exactly these files.
include(GNUInstallDirs)

install(TARGETS korvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/help.html DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES THIRD-PARTY-NOTICES.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages are installed compressed, as the system's own are; -n keeps the bytes free of
# time stamps so two builds of one tree give one package.
find_program(KORVANE_GZIP gzip REQUIRED)
set(man_pages korvane-cli.1)
if(KORVANE_GUI)
  list(APPEND man_pages korvane.1)
endif()
foreach(page IN LISTS man_pages)
  configure_file(packaging/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  set(out ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${KORVANE_GZIP} -9n -c ${PROJECT_BINARY_DIR}/man/${page} > ${out}
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND man_outputs ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(korvane_man_pages ALL DEPENDS ${man_outputs})

install(FILES packaging/korvane-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvane-cli)

if(KORVANE_GUI)
  install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES packaging/org.korvane.Korvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/korvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES packaging/korvane-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
          RENAME korvane.png)
  configure_file(packaging/org.korvane.Korvane.metainfo.xml
                 ${PROJECT_BINARY_DIR}/org.korvane.Korvane.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/org.korvane.Korvane.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
