# The Debian package (cpack; scripts/package): every install rule, the helper component's too,
# under /usr. Its dependencies come from dpkg-shlibdeps. The helper's socket is shipped but not
# enabled; the maintainer scripts only make systemd read its units again, and take back on removal
# what enabling the socket made.
set(CPACK_GENERATOR DEB)
# cpack packs the tree as built: it builds nothing first (scripts/package builds before it; the
# package test runs beside the other tests of a built tree, which read its resources).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME quaymark)
set(CPACK_PACKAGE_VENDOR Quaymark)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The synopsis: no leading article, no full stop, as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion panel for applications, windows and browser tabs")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quaymark)
# Installed as into /usr itself (DESTDIR), so what the install writes names /usr, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
# All components in the one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified helper)

set(QUAYMARK_PACKAGE_MAINTAINER "Quaymark maintainers <maintainers@quaymark.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_NAME quaymark)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUAYMARK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit loads its window-system plugins at run time, which dpkg-shlibdeps does not see: X11
# (and XWayland) through xcb, which Qt's own packages bring; Wayland sessions without XWayland
# need the Wayland plugin (without it the program says so and ends).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The synopsis is the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quaymark is one floating panel beside the desktop's Dock from which running
applications, their windows, browser tabs and assistant conversations are seen
and driven, with hover drawers, widgets and a settings window.
.
The root Trash helper is installed with its systemd units but not enabled;
sudo systemctl enable --now quaymark-trash-helper.socket enables it.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/Packaging/debian/postinst"
    "${CMAKE_SOURCE_DIR}/Packaging/debian/prerm"
    "${CMAKE_SOURCE_DIR}/Packaging/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
