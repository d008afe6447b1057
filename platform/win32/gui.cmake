# The class library, tray, menus, message boxes, dialogs, shell and sound on the Win32 API.
add_library(zephra_platform_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/dialog_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_dialog_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/menu_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/shell_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/tray_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_win32.cpp)
target_link_libraries(zephra_platform_gui PUBLIC zephra_platform_headers zephra_platform_common
                                          PRIVATE user32 shell32 gdi32 winmm comctl32 comdlg32)
zephra_warnings(zephra_platform_gui)

# One copy for each user's session.
add_library(zephra_platform_instance STATIC ${CMAKE_CURRENT_LIST_DIR}/instance_win32.cpp)
target_link_libraries(zephra_platform_instance PUBLIC zephra_platform_headers)
zephra_warnings(zephra_platform_instance)

add_library(zephra_platform_paths STATIC ${CMAKE_CURRENT_LIST_DIR}/paths_win32.cpp)
target_link_libraries(zephra_platform_paths PUBLIC zephra_platform_headers)
zephra_warnings(zephra_platform_paths)

# WinMain, compiled once and put into each applet directly.
add_library(zephra_platform_entry OBJECT ${CMAKE_CURRENT_LIST_DIR}/entry_win32.cpp)
target_link_libraries(zephra_platform_entry PRIVATE zephra_platform_headers)
zephra_warnings(zephra_platform_entry)
