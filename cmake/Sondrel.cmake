# sondrel_library(NAME [SHARED|STATIC] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A library's folder is its public include folder: other libraries include "Variant.h", not a path.
function(sondrel_library name)
    cmake_parse_arguments(ARG "SHARED;STATIC" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    set(kind SHARED)
    if(ARG_STATIC)
        set(kind STATIC)
    endif()
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default)
endfunction()

# sondrel_test(NAME LABEL unit|gui|db SOURCES ... DEPS ...)
# One executable per test folder, linked with tests/support and its main; CTest runs it whole and
# labels it, so `ctest -L unit` picks the tests that need neither a screen nor a server.
function(sondrel_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # A program that shows widgets, or that takes a database, gets a QApplication in its main.
    if(ARG_LABEL STREQUAL "unit")
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} sondrel_test_main)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} sondrel_test_main_widgets)
    endif()
    if(SONDREL_UNIT_ONLY AND NOT ARG_LABEL STREQUAL "unit")
        # Still a target, so that the test folder can set it up, but neither built nor run.
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    if(ARG_LABEL STREQUAL "db")
        # Each db test gets databases of its own on the servers of the run.
        add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-test-database ${name} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SONDREL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp")
endfunction()
