# The unity build (SONDREL_UNITY, the test builds) compiles a target's sources in batches. A source below
# is compiled on its own there: it defines, in its anonymous namespace or at file scope, a name that
# another source of the same target defines too, and a batch would see both. Paths are relative to the
# source root. A source that does not clash belongs in no list: the batches are what keeps `make test`
# within its time.
set(SONDREL_UNITY_ALONE
    # Xlib's macros (None, Bool, Status...) would meet the names of the road tests batched with it.
    tests/road/RoadScreenInput.cpp)

# Marks every listed source of every target below `dir` as compiled alone.
function(sondrel_unity_alone dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        if(NOT sources)
            continue()
        endif()
        foreach(source ${sources})
            get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
            if(relative IN_LIST SONDREL_UNITY_ALONE)
                set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        sondrel_unity_alone(${child})
    endforeach()
endfunction()
