# The class library, tray, menus, dialogs, message boxes, shell and sound on Qt 6 Widgets, PulseAudio
# and libcanberra.
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEPHRA_PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
pkg_check_modules(ZEPHRA_CANBERRA REQUIRED IMPORTED_TARGET libcanberra)

# The wave reader and the tooltip's decoding need no display; the unit tests link them directly.
add_library(zephra_platform_wave STATIC wave_file.cpp)
target_link_libraries(zephra_platform_wave PUBLIC zephra_platform_headers)
zephra_warnings(zephra_platform_wave)
add_library(zephra_platform_tip_text STATIC tip_text.cpp)
target_link_libraries(zephra_platform_tip_text PUBLIC zephra_platform_headers)
zephra_warnings(zephra_platform_tip_text)

add_library(zephra_platform_gui STATIC
  app_qt.cpp dialog_build_qt.cpp dialog_qt.cpp file_dialog_qt.cpp menu_qt.cpp
  message_box_qt.cpp shell_qt.cpp sound_pulse.cpp spin_qt.cpp tray_qt.cpp window_qt.cpp
  # the tray's own StatusNotifierItem and its pictures
  dbus_menu.cpp dbus_tray_types.cpp status_notifier_item.cpp tray_images.cpp)
target_link_libraries(zephra_platform_gui
  PUBLIC zephra_platform_headers zephra_platform_common zephra_platform_wave
         zephra_platform_tip_text zephra_resources
  PRIVATE Qt6::Widgets Qt6::DBus ${CMAKE_DL_LIBS})
# The sound libraries' headers only: they are opened when the first sound plays.
target_include_directories(zephra_platform_gui SYSTEM PRIVATE
  ${ZEPHRA_PULSE_SIMPLE_INCLUDE_DIRS} ${ZEPHRA_CANBERRA_INCLUDE_DIRS})
zephra_warnings(zephra_platform_gui)

# The icons and sounds compiled in, under ":/icons/<group>.ico" and ":/sounds/<NAME>.wav". An
# object library, put into each applet directly (objects do not pass through a static library),
# so that the resources' registration runs in it.
qt_add_resources(zephra_qrc_sources ${PROJECT_SOURCE_DIR}/resources/zephra.qrc)
add_library(zephra_platform_qrc OBJECT ${zephra_qrc_sources})
target_link_libraries(zephra_platform_qrc PRIVATE Qt6::Core)
