# embed_files(<out.cpp> <symbol_prefix> <file>...)
# Generates at build time a C++ source that holds each file as a constant byte array
#   extern const unsigned char <prefix>_<stem>[];   (followed by one 0 byte, so texts are C strings)
#   extern const unsigned int  <prefix>_<stem>_size; (without the 0 byte)
# The generated file lives in the build tree and is rebuilt when any input changes.
set(DRIFTWANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_script.cmake)

function(embed_files out prefix)
  set(inputs ${ARGN})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DPREFIX=${prefix} "-DINPUTS=${inputs}" -P ${DRIFTWANE_EMBED_SCRIPT}
    DEPENDS ${inputs} ${DRIFTWANE_EMBED_SCRIPT}
    COMMENT "Embedding ${prefix} data"
    VERBATIM)
endfunction()
