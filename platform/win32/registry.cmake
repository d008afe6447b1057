# The current user's registry, through advapi32.
add_library(zephra_platform_registry STATIC ${CMAKE_CURRENT_LIST_DIR}/registry_win32.cpp)
target_link_libraries(zephra_platform_registry PUBLIC zephra_platform_headers advapi32)
zephra_warnings(zephra_platform_registry)
