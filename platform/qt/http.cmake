# The HTTP layer: our own HTTP/1.1 client on POSIX sockets.
add_library(zephra_platform_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/http_socket.cpp ${CMAKE_CURRENT_LIST_DIR}/http_wire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_net.cpp ${CMAKE_CURRENT_LIST_DIR}/http_proxy.cpp)
target_link_libraries(zephra_platform_http PUBLIC zephra_platform_headers zephra_platform_common)
zephra_warnings(zephra_platform_http)
