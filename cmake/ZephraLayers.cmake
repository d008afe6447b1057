# The layers' headers are reached as "<folder>/<file>.h" from the top of the tree, but a target
# sees only the folders of what it links: each target offers its own folders through a tree of
# links of its own, so that an include from a lower layer into a higher one fails to build.
#
# zephra_offer_headers(<target> <INTERFACE|PUBLIC> <path>...): each path, a folder or a file
# relative to the top of the tree, becomes reachable under that same path for the target and
# for whatever links it.
function(zephra_offer_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/offered-headers/${target})
  foreach(path IN LISTS ARGN)
    set(source ${PROJECT_SOURCE_DIR}/${path})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "zephra_offer_headers(${target}): no ${path} in the tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${path})
      file(CREATE_LINK ${source} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
