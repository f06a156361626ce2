# Copies the window's pictures (resources/*.svg and resources/icons/*.svg: the tool icons, the
# header logo, the window icon) into resources/ beside the executable of <target>, where the
# program looks for them (the application directory + "/resources/..."). Executables of one
# folder share one copy, which follows every change of a source file.
# velk_copy_ui_resources(<target>)
function(velk_copy_ui_resources target)
  get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT dir)
    get_target_property(dir ${target} BINARY_DIR)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_BINARY_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "velk_ui_resources_${folder}" copy_target)
  if(NOT TARGET ${copy_target})
    set(source_root ${PROJECT_SOURCE_DIR}/resources)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source_root} ${source_root}/*.svg)
    set(copies)
    foreach(file ${files})
      add_custom_command(OUTPUT ${dir}/resources/${file}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source_root}/${file}
                ${dir}/resources/${file}
        DEPENDS ${source_root}/${file}
        VERBATIM)
      list(APPEND copies ${dir}/resources/${file})
    endforeach()
    add_custom_target(${copy_target} DEPENDS ${copies})
  endif()
  add_dependencies(${target} ${copy_target})
endfunction()
