# qv_include_root(target folder): lets the target's users write #include "folder/x.h" and reach
# nothing else. The root is a directory of the build tree that holds one link, named folder, to
# the target's own source folder; a module that does not link the target cannot name its headers.
function(qv_include_root target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()
