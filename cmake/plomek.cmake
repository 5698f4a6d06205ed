# One function for each kind of thing every build of plomek makes alike: the art tool, the
# pictures, sounds and icon it draws, the icon linked into the program, and the program.

# What the art tool makes (tools/mkart): the pictures, the sounds, and the icon beside them.
set(PLOMEK_PICTURES back.bmp block.bmp gameover.bmp clear.bmp)
set(PLOMEK_SOUNDS move.wav turn.wav push.wav rest.wav rows1.wav rows2.wav rows3.wav rows4.wav
    gameover.wav win.wav pause.wav resume.wav)

# The art tool, from the repository at `root`; plomek_font and plomek_png must be there.
function(plomek_add_art_tool root)
    file(GLOB sources CONFIGURE_DEPENDS ${root}/tools/mkart/*.cpp)
    add_executable(plomek_mkart ${sources})
    target_include_directories(plomek_mkart PRIVATE ${root}/platform)
    target_link_libraries(plomek_mkart PRIVATE plomek_font plomek_png)
endfunction()

# The pictures, the sounds and the icon drawn by `tool` (a target or a path) into `dir`, before
# `target` is built; their paths in PLOMEK_ART_FILES.
function(plomek_draw_art target tool dir)
    set(files ${PLOMEK_PICTURES} ${PLOMEK_SOUNDS} plomek.ico)
    list(TRANSFORM files PREPEND ${dir}/)
    add_custom_command(OUTPUT ${files}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${tool} ${dir}
                       DEPENDS ${ARGN}
                       COMMENT "Drawing the pictures and making the sounds")
    add_custom_target(${target} ALL DEPENDS ${files})
    set(PLOMEK_ART_FILES ${files} PARENT_SCOPE)
endfunction()

# The program `name` over the layer's `backend` library, with `icon` linked in as its resource
# table, the way windres puts it into a Windows program; made at the top of the build tree.
function(plomek_add_program name backend icon)
    set(resources ${CMAKE_BINARY_DIR}/generated/${name}_resources.cpp)
    add_custom_command(OUTPUT ${resources}
                       COMMAND ${CMAKE_COMMAND} -DICON=${icon} -DOUTPUT=${resources}
                               -P ${PROJECT_SOURCE_DIR}/cmake/embed-resources.cmake
                       DEPENDS ${icon} ${PROJECT_SOURCE_DIR}/cmake/embed-resources.cmake
                       COMMENT "Linking in the icon")
    add_executable(${name} ${PROJECT_SOURCE_DIR}/platform/core/launch/main.cpp ${resources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/include ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${name} PRIVATE plomek_game ${backend})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
