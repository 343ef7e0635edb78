# What `cmake --install` puts under a prefix (default ~/.local): the program, its media probe
# (library and tool), its resources, and a desktop entry with an icon so a launcher finds it.
#   bin/Quaymark, bin/quaymark-defaults
#   lib/quaymark/libQuaymarkMediaProbe.so, libexec/quaymark/QuaymarkMediaProbeTool,
#   lib/quaymark/libQuaymarkPdfPages.so (PDF first pages, where poppler was found)
#   share/quaymark/ (the resources), share/applications/quaymark.desktop,
#   share/icons/hicolor/scalable/apps/quaymark.svg, share/polkit-1/actions/org.quaymark.app-lock.policy,
#   share/man/man1/{Quaymark,quaymark-defaults}.1.gz, share/doc/quaymark/{copyright,changelog.gz}
# The root Trash helper is the "helper" component, installed only when asked for (the Debian
# package, cmake/QuaymarkPackage.cmake, takes every component):
#   libexec/quaymark/QuaymarkAppTrashHelper, lib/systemd/system/quaymark-trash-helper.{socket,service},
#   share/polkit-1/actions/com.quaymark.Quaymark.trash-helper.policy
include(GNUInstallDirs)

# Folders made by the install are root's alone when root installs: the helper serves only a
# program none of whose folders another user can write to.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where cmake --install puts Quaymark" FORCE)
endif()

install(TARGETS Quaymark RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The preference tool the program's children run, beside the program.
if(TARGET QuaymarkDefaults)
  install(TARGETS QuaymarkDefaults RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
if(TARGET QuaymarkMediaProbeLibrary)
  install(TARGETS QuaymarkMediaProbeLibrary LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quaymark")
endif()
if(TARGET QuaymarkPdfPages)
  install(TARGETS QuaymarkPdfPages LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/quaymark")
endif()
if(TARGET QuaymarkMediaProbeTool)
  install(TARGETS QuaymarkMediaProbeTool RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/quaymark")
endif()
install(DIRECTORY "${QUAYMARK_RESOURCE_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/quaymark")
# The program's icon: in the icon theme for launchers, and among the resources for its own windows.
install(FILES "${CMAKE_SOURCE_DIR}/Resources/ApplicationIcon.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME quaymark.svg)
# The app lock's owner-authentication action; polkit reads only its system folder
# (/usr/share/polkit-1/actions), so the lock asks for it only in an install under /usr.
install(FILES "${CMAKE_SOURCE_DIR}/Packaging/polkit/org.quaymark.app-lock.policy"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/polkit-1/actions")

# The manual pages and the package's copyright and changelog, compressed as Debian wants them
# (gzip -9n: the best compression, no name or time stamp, so the same input gives the same file).
install(FILES "${CMAKE_SOURCE_DIR}/Packaging/debian/copyright" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/quaymark")
install(CODE "set(_quaymark_packaging \"${CMAKE_SOURCE_DIR}/Packaging\")
              set(_quaymark_mandir \"${CMAKE_INSTALL_MANDIR}\")
              set(_quaymark_docdir \"${CMAKE_INSTALL_DATAROOTDIR}/doc/quaymark\")")
install(CODE [[
  find_program(_quaymark_gzip gzip REQUIRED)
  foreach(_pair "man/Quaymark.1;${_quaymark_mandir}/man1/Quaymark.1.gz"
                "man/quaymark-defaults.1;${_quaymark_mandir}/man1/quaymark-defaults.1.gz"
                "debian/changelog;${_quaymark_docdir}/changelog.gz")
    list(GET _pair 0 _source)
    list(GET _pair 1 _target)
    set(_target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${_target}")
    get_filename_component(_folder "${_target}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}")
    execute_process(COMMAND "${_quaymark_gzip}" -9nc "${_quaymark_packaging}/${_source}"
                    OUTPUT_FILE "${_target}" RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "gzip of ${_source} failed: ${_status}")
    endif()
    file(CHMOD "${_target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS "Installing: ${_target}")
  endforeach()
]])

# The desktop entry names the installed program by the prefix given at install time, and the
# Wayland and D-Bus interfaces KDE Plasma gives only to programs whose entry names them (the window
# list, and window pictures through KWin's screenshot interface).
install(CODE [[
  set(_program "${CMAKE_INSTALL_PREFIX}/bin/Quaymark")
  # Exec quoting of the desktop entry format: the reserved characters escaped, then quoted.
  string(REPLACE "\\" "\\\\\\\\" _quoted "${_program}")
  foreach(_reserved "\"" "`" "$")
    string(REPLACE "${_reserved}" "\\\\${_reserved}" _quoted "${_quoted}")
  endforeach()
  set(_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/quaymark.desktop")
  file(WRITE "${_entry}" "[Desktop Entry]
Type=Application
Name=Quaymark
Comment=A companion panel beside the Dock: applications, windows, tabs and conversations
Exec=\"${_quoted}\"
Icon=quaymark
Categories=Utility;
Keywords=dock;panel;windows;tabs;applications;launcher;
StartupNotify=false
X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_plasma_virtual_desktop_management
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
")
  file(CHMOD "${_entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS "Installing: ${_entry}")
]])

if(TARGET QuaymarkAppTrashHelper)
  install(TARGETS QuaymarkAppTrashHelper RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/quaymark"
          COMPONENT helper EXCLUDE_FROM_ALL)
  install(FILES "${CMAKE_SOURCE_DIR}/Packaging/systemd/quaymark-trash-helper.socket"
          DESTINATION lib/systemd/system COMPONENT helper EXCLUDE_FROM_ALL)
  install(FILES "${CMAKE_SOURCE_DIR}/Packaging/polkit/com.quaymark.Quaymark.trash-helper.policy"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/polkit-1/actions" COMPONENT helper EXCLUDE_FROM_ALL)
  # The service starts the helper where this install put it.
  install(CODE "set(_quaymark_unit_template \"${CMAKE_SOURCE_DIR}/Packaging/systemd/quaymark-trash-helper.service.in\")
                set(_quaymark_libexec \"${CMAKE_INSTALL_LIBEXECDIR}\")"
          COMPONENT helper EXCLUDE_FROM_ALL)
  install(CODE [[
    file(READ "${_quaymark_unit_template}" _unit)
    string(REPLACE "@QUAYMARK_HELPER_PROGRAM@" "${CMAKE_INSTALL_PREFIX}/${_quaymark_libexec}/quaymark/QuaymarkAppTrashHelper" _unit "${_unit}")
    set(_service "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/quaymark-trash-helper.service")
    file(WRITE "${_service}" "${_unit}")
    file(CHMOD "${_service}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    message(STATUS "Installing: ${_service}")
  ]] COMPONENT helper EXCLUDE_FROM_ALL)
endif()
