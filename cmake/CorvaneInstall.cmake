# What `make install` and the Debian package put where (GNUInstallDirs):
#   bin/                          the four programs
#   LIBDIR/corvane/               the window's and the line editor's modules
#   share/corvane/                Corvane.hlp
#   share/doc/corvane/            README, LICENSE, docs/
#   share/man/man1/               the manual pages
#   share/applications/           corvane.desktop
#   share/icons/hicolor/NxN/apps/ the program's icon, drawn by the build
#   share/bash-completion/completions/, share/zsh/vendor-completions/
# The programs find their modules and data relative to their own place
# (src/platform/io/ProgramFiles.h), so the tree may be moved whole: DESTDIR
# and a package's unpacking work as well as the prefix itself.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(corvane_moduledir ${CMAKE_INSTALL_LIBDIR}/corvane)
set(corvane_datadir ${CMAKE_INSTALL_DATADIR}/corvane)

install(TARGETS corvane corvane-dde corvane-dos corvane-machine
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS corvane_window corvane_line_editor
        LIBRARY DESTINATION ${corvane_moduledir})
install(FILES ${PROJECT_SOURCE_DIR}/apps/corvane/Corvane.hlp DESTINATION ${corvane_datadir})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Manual pages, compressed as Debian ships them (no time stamp in the gzip
# header, so that two builds give the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(corvane_man_pages corvane corvane-dde corvane-dos corvane-machine)
set(corvane_man_outputs)
foreach(page IN LISTS corvane_man_pages)
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(output ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  list(APPEND corvane_man_outputs ${output})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${corvane_man_outputs})
add_dependencies(programs man_pages)
install(FILES ${corvane_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry, and the icon it names at the sizes icon themes use.
install(FILES ${PROJECT_SOURCE_DIR}/data/corvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(corvane_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(render_program_icon ${PROJECT_SOURCE_DIR}/data/RenderProgramIcon.cpp
                                   ${PROJECT_SOURCE_DIR}/src/ui/qt/ProgramIcon.cpp)
target_include_directories(render_program_icon PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(render_program_icon PRIVATE Qt6::Gui)
set(corvane_icon_folder ${PROJECT_BINARY_DIR}/icons/hicolor)
set(corvane_icon_outputs)
foreach(size IN LISTS corvane_icon_sizes)
  list(APPEND corvane_icon_outputs ${corvane_icon_folder}/${size}x${size}/apps/corvane.png)
endforeach()
add_custom_command(OUTPUT ${corvane_icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:render_program_icon> ${corvane_icon_folder} ${corvane_icon_sizes}
  DEPENDS render_program_icon VERBATIM)
add_custom_target(program_icons ALL DEPENDS ${corvane_icon_outputs})
add_dependencies(programs program_icons)
install(DIRECTORY ${corvane_icon_folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Shell completion: one bash script, loaded by the name of each program.
foreach(program corvane corvane-dde corvane-dos corvane-machine)
  install(FILES ${PROJECT_SOURCE_DIR}/data/completion/corvane.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/completion/_corvane
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

