# The current user's registry, kept as one text file per key in the settings folder.
add_library(zephra_platform_registry STATIC
  ${CMAKE_CURRENT_LIST_DIR}/registry_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_file_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry_file_io.cpp)
target_link_libraries(zephra_platform_registry PUBLIC zephra_platform_headers zephra_platform_paths)
zephra_warnings(zephra_platform_registry)
