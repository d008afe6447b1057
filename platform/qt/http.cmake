# The HTTP layer on libcurl.
find_package(CURL REQUIRED)
add_library(zephra_platform_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http_curl.cpp)
target_link_libraries(zephra_platform_http PUBLIC zephra_platform_headers zephra_platform_common PRIVATE CURL::libcurl)
zephra_warnings(zephra_platform_http)
