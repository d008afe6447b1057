# Installs the autostart entry into <sysconfdir>/xdg/autostart, where a relative sysconfdir
# means /etc for the prefixes / and /usr and <prefix>/<sysconfdir> elsewhere, as GNUInstallDirs
# decides it.
set(folder "${zephra_sysconfdir}")
if(NOT IS_ABSOLUTE "${folder}")
  if(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$" AND zephra_sysconfdir STREQUAL "etc")
    set(folder /etc)
  else()
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
endif()
file(INSTALL DESTINATION "${folder}/xdg/autostart" TYPE FILE FILES "${zephra_autostart_entry}")
