# r7f_embed_resource(<target> <name> <file> [AFTER <targets...>])
#
# Compiles <file> (for example a PNG icon) into <target>: a generated source
# holds its bytes and registers them under <name> before main() runs, where
# r7f_find_embedded_resource() and r7f_set_windows_icon() look them up.
# The file may itself be a build product: AFTER names the targets that make
# it. The source is regenerated on every build but rewritten only when the
# bytes changed, so nothing recompiles needlessly. A file missing when the
# build reaches it stops the build.

# Set on every include: the guard below keeps the function global, but
# variables belong to the directory that includes this file.
set(R7F_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)
include_guard(GLOBAL)

function(r7f_embed_resource target name file)
  cmake_parse_arguments(E "" "" "AFTER" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}_${name}" id)
  set(source ${CMAKE_BINARY_DIR}/embedded/${id}.cpp)
  add_custom_target(${id}_embed
    BYPRODUCTS ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${source} -DNAME=${name}
            -P ${R7F_EMBED_SCRIPT}
    COMMENT "Embedding ${name} into ${target}"
    VERBATIM)
  if(E_AFTER)
    add_dependencies(${id}_embed ${E_AFTER})
  endif()
  target_sources(${target} PRIVATE ${source})
  add_dependencies(${target} ${id}_embed)
endfunction()
