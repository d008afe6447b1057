# zephra_add_app_test(<target> DATA_SERVER <host[:port]> SOURCES <files...>)
# A GoogleTest program holding the application object (and so its static objects) over the
# platform double, with a build configuration of its own, written as an applet's is.
function(zephra_add_app_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DATA_SERVER" "SOURCES")
  set(ZEPHRA_APPLET ${target})
  set(ZEPHRA_APPLET_DATA_SERVER ${arg_DATA_SERVER})
  set(ZEPHRA_APPLET_POLL_INTERVAL_MS kPollInterval)
  set(config ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_config.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/app/build_config.cpp.in ${config} @ONLY)
  add_executable(${target} ${arg_SOURCES} ${config})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE zephra_app zephra_tray zephra_polling
                                          zephra_options_dialog zephra_settings
                                          zephra_core zephra_resources zephra_platform_double
                                          GTest::gtest_main)
  zephra_warnings(${target})
  zephra_add_gtest(${target})
endfunction()
