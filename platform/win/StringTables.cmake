# Resources of a deliverable, built into its library or program.
#
# sondrel_string_tables(TARGET FILES <module>.<language id>.txt ...): the string tables, found at run
#   time by module name and language (StringTable.h).
# sondrel_version_info(TARGET FILE <module>.ini): the version resource (VersionInfo.h).
function(sondrel_string_tables target)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    _sondrel_add_resources(${target} strings /fernquill/strings ${ARG_FILES})
endfunction()

function(sondrel_version_info target)
    cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
    _sondrel_add_resources(${target} version /fernquill/version ${ARG_FILE})
endfunction()

function(_sondrel_add_resources target kind prefix)
    set(files)
    foreach(f ${ARGN})
        get_filename_component(abs ${f} ABSOLUTE)
        get_filename_component(name ${abs} NAME)
        set_source_files_properties(${abs} PROPERTIES QT_RESOURCE_ALIAS ${name})
        list(APPEND files ${abs})
    endforeach()
    qt_add_resources(${target} "${target}_${kind}" PREFIX ${prefix} FILES ${files})
endfunction()
