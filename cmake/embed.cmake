# Files built into a program: tavro_embed_files(TARGET FUNCTION FILES...)
# adds to the target a generated source with the files' bytes and the
# function
#   bool FUNCTION(const char* name, const unsigned char** bytes, size_t* size)
# that finds a file by its name (without its folder). The source is made
# again whenever one of the files changes.
function(tavro_embed_files target function)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp)
  # The file list crosses the command line joined by '|'.
  string(REPLACE ";" "|" files "${ARGN}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DFUNCTION=${function} "-DFILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    COMMENT "Embedding ${function}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
