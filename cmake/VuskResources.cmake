# vusk_add_resources(<target> <manifest>): an object library holding every resource the manifest names,
# embedded with the assembler's .incbin (fast at any size) and listed in the module's resource table.
# Manifest lines: NAME TYPE path-relative-to-the-manifest; '#' starts a comment.
function(vusk_add_resources target manifest)
    get_filename_component(manifest "${manifest}" ABSOLUTE)
    get_filename_component(base "${manifest}" DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")
    file(STRINGS "${manifest}" lines)

    # Marked as fit for control-flow protection when the build asks for it: one object without the
    # mark takes it off the whole executable.
    set(asm "#if defined(__CET__)\n#include <cet.h>\n#endif\n.section .rodata\n")
    set(decls "")
    set(rows "")
    set(files "")
    set(n 0)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line STREQUAL "" OR line MATCHES "^#")
            continue()
        endif()
        string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([A-Za-z0-9_]+)[ \t]+(.+)$" ok "${line}")
        if(NOT ok)
            message(FATAL_ERROR "${manifest}: cannot read the line '${line}'")
        endif()
        set(name "${CMAKE_MATCH_1}")
        set(type "${CMAKE_MATCH_2}")
        set(path "${base}/${CMAKE_MATCH_3}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "${manifest}: resource ${name} names a missing file ${path}")
        endif()
        list(APPEND files "${path}")
        # The size is written into the table, so that it is known before any code runs; a changed
        # file configures again.
        file(SIZE "${path}" size)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
        set(sym "vusk_res_${target}_${n}")
        string(APPEND asm ".balign 16\n.global ${sym}\n${sym}:\n.incbin \"${path}\"\n.byte 0\n")
        string(APPEND decls "extern const unsigned char ${sym}[];\n")
        string(APPEND rows "    {\"${name}\", \"${type}\", ${sym}, ${size}u},\n")
        math(EXPR n "${n} + 1")
    endforeach()
    string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")

    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    file(CONFIGURE OUTPUT "${out}/resources.S" CONTENT "${asm}")
    file(CONFIGURE OUTPUT "${out}/resources.cpp" CONTENT
"// Generated from ${manifest}: the module's resource table.
#include \"Resources.h\"

#include <cstddef>

extern \"C\" {
${decls}}

namespace {
const vcl::TResourceEntry kEntries[] = {
${rows}};
}

const vcl::TResourceTable vcl::ModuleResources = {kEntries, sizeof kEntries / sizeof kEntries[0]};
")
    set_source_files_properties("${out}/resources.S" PROPERTIES LANGUAGE ASM OBJECT_DEPENDS "${files}")
    # An object library, so that the table is linked whatever the order of the libraries.
    add_library(${target} OBJECT "${out}/resources.S" "${out}/resources.cpp")
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/platform/stored")
endfunction()
