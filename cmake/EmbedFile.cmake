# velkara_embed_file(<target> <input file> <symbol>)
# Carries a file inside the program: generates a source that defines
#   extern const unsigned char <symbol>[];  extern const std::size_t <symbol>Size;
# and adds it to <target>. The file is read at build time only; nothing is read at run time.
function(velkara_embed_file target input symbol)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
        COMMENT "Embedding ${input} as ${symbol}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()
