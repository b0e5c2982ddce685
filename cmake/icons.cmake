# The program's picture (packaging/torvanel-gui.svg) drawn at the sizes each system
# shows, with librsvg's rsvg-convert, at build time: only the SVG is kept in the tree.
find_program(TORVANEL_RSVG_CONVERT rsvg-convert REQUIRED)

# torvanel_render_icons(VAR SIZE...): one PNG per size in the current binary folder,
# icon-SIZE.png; VAR is set to their paths, in the order of the sizes.
function(torvanel_render_icons var)
  set(pngs)
  foreach(size ${ARGN})
    set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${TORVANEL_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
              ${PROJECT_SOURCE_DIR}/packaging/torvanel-gui.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/torvanel-gui.svg
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(${var} ${pngs} PARENT_SCOPE)
endfunction()
