# Installing the Linux applet as a desktop program (cmake --install), and its Debian package
# (cpack -G DEB in the build folder). The Windows build gives its installer and a zip instead,
# in build/win32/packaging.
if(WIN32 AND TARGET zephra)
  zephra_add_windows_installer(zephra_setup APPLET zephra OUTPUT_DIR ${CMAKE_BINARY_DIR}/packaging)
  zephra_add_windows_zip(zephra_zip APPLET zephra OUTPUT_DIR ${CMAKE_BINARY_DIR}/packaging)
endif()
if(WIN32 OR CMAKE_CROSSCOMPILING OR NOT TARGET zephra)
  return()
endif()
include(GNUInstallDirs)

# The date of this version, in the manual page, the AppStream release and the changelog.
set(ZEPHRA_RELEASE_DATE 2026-12-18)
set(ZEPHRA_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")
set(ZEPHRA_MAINTAINER "Tollaby Software <zephra@tollaby.example.com>")
set(zephra_app_id com.example.tollaby.Zephra)

set(pkg_source ${CMAKE_CURRENT_LIST_DIR})
set(pkg_made ${CMAKE_BINARY_DIR}/packaging)
find_program(ZEPHRA_GZIP gzip REQUIRED)

# A bare IPv6 address is bracketed in an address; a host name, IPv4 or [IPv6]:port is not.
set(ZEPHRA_DATA_SERVER_IN_URL ${ZEPHRA_DATA_SERVER})
if(ZEPHRA_DATA_SERVER MATCHES "^[0-9A-Fa-f.]*:[0-9A-Fa-f.]*:[0-9A-Fa-f:.]*$")
  set(ZEPHRA_DATA_SERVER_IN_URL "[${ZEPHRA_DATA_SERVER}]")
endif()
configure_file(${pkg_source}/zephra.1.in ${pkg_made}/zephra.1 @ONLY)
configure_file(${pkg_source}/changelog.in ${pkg_made}/changelog @ONLY)
configure_file(${pkg_source}/${zephra_app_id}.metainfo.xml.in
               ${pkg_made}/${zephra_app_id}.metainfo.xml @ONLY)

# Manual pages and changelogs go out compressed, without a time stamp in the gzip header.
set(pkg_compressed)
foreach(file zephra.1 changelog)
  add_custom_command(OUTPUT ${pkg_made}/${file}.gz
                     COMMAND ${ZEPHRA_GZIP} -9 -n -c ${pkg_made}/${file} > ${pkg_made}/${file}.gz
                     DEPENDS ${pkg_made}/${file} VERBATIM)
  list(APPEND pkg_compressed ${pkg_made}/${file}.gz)
endforeach()

set(pkg_icon_sizes 16 22 24 32 48 64 128 256)
set(pkg_icons)
foreach(size IN LISTS pkg_icon_sizes)
  list(APPEND pkg_icons ${pkg_made}/icons/${size}x${size}/apps/zephra.png)
endforeach()
add_custom_command(OUTPUT ${pkg_icons}
                   COMMAND zephra-resgen --app-icons ${pkg_made}/icons
                   DEPENDS zephra-resgen VERBATIM)
add_custom_target(zephra_install_files ALL DEPENDS ${pkg_compressed} ${pkg_icons})

install(TARGETS zephra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${pkg_source}/zephra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${pkg_made}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${pkg_made}/${zephra_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg_made}/zephra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg_source}/copyright ${pkg_made}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zephra)
# The autostart entry's folder follows the prefix given when installing, not when configuring:
# cpack installs for /usr, whose settings live in /etc.
install(CODE "set(zephra_sysconfdir [[${CMAKE_INSTALL_SYSCONFDIR}]])
              set(zephra_autostart_entry [[${pkg_source}/zephra.desktop]])")
install(SCRIPT ${pkg_source}/install-autostart.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephra)
set(CPACK_PACKAGE_VENDOR "Tollaby Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wind speed at the lake in the system tray")
# Lines of at most 80 columns: CPack indents each as the control file wants it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Zephra keeps a sailor or windsurfer informed of the wind at a sailing lake."
       "Every two minutes it fetches the live readings of the lake's weather station"
       "and shows the wind speed as a number in the system tray, blue up to 14 and"
       "red above, with the direction and the gusts in its tooltip."
       "It flashes the number and plays a sound when the wind rises above the limits"
       "you set, its menu opens the station's wind page, and it starts with the"
       "desktop session.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEPHRA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it needs, as dpkg-shlibdeps finds them in the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Files under /etc are the administrator's: dpkg keeps their changes and purge removes them.
file(WRITE ${pkg_made}/conffiles "/etc/xdg/autostart/zephra.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg_made}/conffiles)
include(CPack)

if(ZEPHRA_BUILD_TESTS AND NOT ZEPHRA_SANITIZE AND TARGET station)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
