# The Windows installer and the zip beside it, both built on Linux: makensis (Debian's nsis) for
# the installer, CMake's own archiver for the zip.
#
# zephra_add_windows_installer(<target> APPLET <exe target> OUTPUT_DIR <folder>)
# makes <folder>/Zephra-<version>-setup.exe, installing the applet as Zephra.exe.
# zephra_add_windows_zip(<target> APPLET <exe target> OUTPUT_DIR <folder>)
# makes <folder>/Zephra-<version>.zip: Zephra.exe and a short text about it.
set(ZEPHRA_WINDOWS_PACKAGING ${CMAKE_CURRENT_LIST_DIR})

function(zephra_add_windows_installer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "APPLET;OUTPUT_DIR" "")
  find_program(ZEPHRA_MAKENSIS makensis REQUIRED)
  set(setup ${arg_OUTPUT_DIR}/Zephra-${PROJECT_VERSION}-setup.exe)
  set(script ${ZEPHRA_WINDOWS_PACKAGING}/zephra.nsi)
  set(icon ${PROJECT_SOURCE_DIR}/resources/icons/128.ico)
  add_custom_command(OUTPUT ${setup}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIR}
                     COMMAND ${ZEPHRA_MAKENSIS} -V2 -NOCD -DEXE=$<TARGET_FILE:${arg_APPLET}>
                             -DICON=${icon} -DVERSION=${PROJECT_VERSION} -DOUTFILE=${setup} ${script}
                     DEPENDS ${arg_APPLET} ${script} ${icon}
                     COMMENT "makensis: ${setup}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${setup})
  set_target_properties(${target} PROPERTIES ZEPHRA_SETUP ${setup})
endfunction()

function(zephra_add_windows_zip target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "APPLET;OUTPUT_DIR" "")
  set(zip ${arg_OUTPUT_DIR}/Zephra-${PROJECT_VERSION}.zip)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(readme ${ZEPHRA_WINDOWS_PACKAGING}/README.txt)
  # The text goes out with Windows line ends, the program under its own name.
  add_custom_command(OUTPUT ${zip}
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${staged} ${arg_OUTPUT_DIR}
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${arg_APPLET}> ${staged}/Zephra.exe
                     COMMAND ${CMAKE_COMMAND} -DIN=${readme} -DOUT=${staged}/README.txt
                             -P ${ZEPHRA_WINDOWS_PACKAGING}/crlf.cmake
                     COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
                     COMMAND ${CMAKE_COMMAND} -E chdir ${staged}
                             ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Zephra.exe README.txt
                     DEPENDS ${arg_APPLET} ${readme} ${ZEPHRA_WINDOWS_PACKAGING}/crlf.cmake
                     COMMENT "zip: ${zip}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${zip})
endfunction()
