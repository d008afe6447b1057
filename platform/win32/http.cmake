# The HTTP layer on WinINet.
add_library(zephra_platform_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http_wininet.cpp)
target_link_libraries(zephra_platform_http PUBLIC zephra_platform_headers zephra_platform_common PRIVATE wininet)
zephra_warnings(zephra_platform_http)
