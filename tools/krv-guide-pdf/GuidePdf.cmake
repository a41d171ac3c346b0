# krv_add_guide_pdf(PROGRAM SOURCE PDF): writes the Markdown guide SOURCE as PDF into the
# current binary folder (where PROGRAM is built) whenever PROGRAM is built. Call it from
# the program's own CMakeLists.
function(krv_add_guide_pdf program source pdf)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${pdf}")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            "$<TARGET_FILE:krv-guide-pdf>" "${source}" "${out}"
    DEPENDS krv-guide-pdf "${source}"
    COMMENT "Writing ${pdf}"
    VERBATIM)
  add_custom_target(${program}_guide_pdf ALL DEPENDS "${out}")
  add_dependencies(${program} ${program}_guide_pdf)
endfunction()
