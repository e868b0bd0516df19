# sondrel_library(NAME [SHARED|STATIC] SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A library's folder is its public include folder: other libraries include "Variant.h", not a path.
# sondrel_hot_code(TARGET): code whose tests run it millions of times keeps -O1 in the sanitized build,
# which compiles everything else at -O0.
function(sondrel_hot_code target)
    if(SONDREL_SANITIZE)
        target_compile_options(${target} PRIVATE -O1)
        set_property(TARGET ${target} PROPERTY SONDREL_HOT_CODE ON)
    endif()
endfunction()

# sondrel_library_pch(): in the sanitized and the fuzz build, every library but the hot code reads Qt's
# headers from one precompiled header, made by sondrel_library_pch with the options the libraries share and
# no macro that any library lacks (the compiler takes a precompiled header only then); the sanitized build's
# hot code at -O1 would not take it (the fuzz build compiles everything alike). Called once every library
# is declared.
function(sondrel_library_pch)
    if(NOT (SONDREL_SANITIZE OR SONDREL_FUZZ) OR NOT SONDREL_PCH)
        return()
    endif()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sondrel_library_pch.cpp CONTENT "")
    add_library(sondrel_library_pch SHARED ${CMAKE_BINARY_DIR}/sondrel_library_pch.cpp)
    set_target_properties(sondrel_library_pch PROPERTIES AUTOMOC OFF UNITY_BUILD OFF
        CXX_VISIBILITY_PRESET default DEFINE_SYMBOL "")
    target_compile_options(sondrel_library_pch PRIVATE -fno-semantic-interposition)
    target_link_libraries(sondrel_library_pch PRIVATE Qt6::Core)
    target_include_directories(sondrel_library_pch SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(sondrel_library_pch PRIVATE <QApplication> <QComboBox> <QDir> <QFile>
        <QLabel> <QLineEdit> <QMdiSubWindow> <QMenu> <QPainter> <QPlainTextEdit> <QPushButton> <QTimer>)
    set(readers "")
    get_property(libraries GLOBAL PROPERTY SONDREL_LIBRARIES)
    foreach(library ${libraries})
        get_target_property(hot ${library} SONDREL_HOT_CODE)
        if(NOT hot)
            list(APPEND readers ${library})
        endif()
    endforeach()
    # The fuzz targets read the same header (Qt makes their code position-independent as the libraries').
    if(SONDREL_FUZZ)
        get_property(fuzzers DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz PROPERTY BUILDSYSTEM_TARGETS)
        foreach(fuzzer ${fuzzers})
            get_target_property(kind ${fuzzer} TYPE)
            if(kind STREQUAL "EXECUTABLE")
                list(APPEND readers ${fuzzer})
            endif()
        endforeach()
    endif()
    # The benchmarks' check parses each benchmark alone (bench/CMakeLists.txt); the Qt headers they read
    # come from the same header, with the options it was made with.
    if(TARGET bench_check)
        list(APPEND readers bench_check)
        target_compile_options(bench_check PRIVATE -fno-semantic-interposition)
        set_target_properties(bench_check PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET default)
    endif()
    foreach(reader ${readers})
        target_precompile_headers(${reader} REUSE_FROM sondrel_library_pch)
        target_include_directories(${reader} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_options(${reader} PRIVATE -Winvalid-pch)
    endforeach()
endfunction()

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
    # Nothing replaces a library's functions from outside, so calls inside it may be bound and inlined
    # as in a program instead of going through the symbol table (the row read path calls small members
    # millions of times).
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    if(kind STREQUAL "SHARED")
        target_link_options(${name} PRIVATE "LINKER:-Bsymbolic-functions")
    endif()
    set_property(GLOBAL APPEND PROPERTY SONDREL_LIBRARIES ${name})
endfunction()

include(GoogleTest)

# sondrel_test(NAME LABEL unit|gui|db|road [CORE] [TIMEOUT seconds] [SHARDS n] SOURCES ... DEPS ...)
# One executable per test folder (or per label of a folder), linked with tests/support and its main.
# CTest sees each GoogleTest case on its own, named "NAME.Suite.Case" and labelled, so a failure names
# its case, `ctest -L unit` picks the tests that need neither a screen nor a server and
# `ctest -R 'test_ado\.Recordset'` runs a few. The cases are listed when CTest starts, not at build time.
# A program runs all its cases in one process first (the test "NAME"), whose outcomes the cases' tests
# report.
function(sondrel_test name)
    cmake_parse_arguments(ARG "CORE" "LABEL;TIMEOUT;SHARDS" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # The sanitizers watch the program's code, which the libraries hold; a test's own sources are not
    # instrumented (their reports would be of the test, and instrumenting them took two fifths of their
    # compile time). The program is linked with the sanitizers' run time as before.
    if(SONDREL_SANITIZE)
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    # GoogleTest's and Qt's headers come precompiled (tests/CMakeLists.txt). A header the compiler would not
    # take fails the build instead of quietly costing the time again.
    if(TARGET sondrel_test_pch)
        target_precompile_headers(${name} REUSE_FROM sondrel_test_pch)
        target_include_directories(${name} SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_options(${name} PRIVATE -Winvalid-pch)
        # Loading the header costs two seconds, more than the moc file of a test program, which is empty
        # or one class's, takes to compile without it.
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    # A program that shows widgets, or that takes a database, gets a QApplication in its main; one declared
    # CORE gets a QCoreApplication whatever its label, so that a window made by the code under test fails.
    if(ARG_LABEL STREQUAL "unit" OR ARG_CORE)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} sondrel_test_main)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} sondrel_test_main_widgets)
    endif()
    # The drivers that fqado loads when a connection first asks for their engine are built with the tests.
    if(TARGET fqado_engines)
        add_dependencies(${name} fqado_engines)
    endif()
    if(SONDREL_UNIT_ONLY AND NOT ARG_LABEL STREQUAL "unit")
        # Still a target, so that the test folder can set it up, but neither built nor run.
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
        return()
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # The program's cases run in one process, the test named after the program; each case's test then
    # reports its outcome, or runs the case alone where there is none (scripts/test-case). A db program's
    # shared run works in databases named after the program; a db case that failed there, or that runs
    # alone, gets databases of its own, named after the case (scripts/with-test-database).
    set(runner)
    # Road tests walk the program against every engine, so they take the servers as db programs do, and
    # they run on an X display of their own with a window manager, where focus and activation pass through
    # the window manager as on a person's desktop (scripts/with-display).
    if(ARG_LABEL STREQUAL "db")
        set(runner --db)
    elseif(ARG_LABEL STREQUAL "road")
        set(runner --db --display)
    endif()
    set(emulator ${CMAKE_SOURCE_DIR}/scripts/test-case ${runner})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
    # CTest starts the costlier runs first, so that a long db program does not start last and run alone
    # at the end while the cores stand idle: db programs take minutes, gui programs about a minute.
    set(cost 30)
    if(ARG_LABEL STREQUAL "db" OR ARG_LABEL STREQUAL "road")
        set(cost 300)
    elseif(ARG_LABEL STREQUAL "gui")
        set(cost 100)
    endif()
    # A program whose cases take longer than the rest of the run runs as SHARDS processes side by side,
    # the CTest tests NAME-1 ... NAME-SHARDS, each with a share of the cases (scripts/test-batch --shard).
    set(batches ${name})
    set(shard_args "")
    if(ARG_SHARDS GREATER 1)
        # A program split into shares is among the longest even so: its shares start before the rest.
        set(cost 600)
        set(batches)
        foreach(i RANGE 1 ${ARG_SHARDS})
            list(APPEND batches ${name}-${i})
        endforeach()
    endif()
    set(index 0)
    foreach(batch IN LISTS batches)
        if(ARG_SHARDS GREATER 1)
            set(shard_args --shard ${index}/${ARG_SHARDS})
            math(EXPR index "${index} + 1")
        endif()
        add_test(NAME ${batch} COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-batch ${runner} ${shard_args}
            $<TARGET_FILE:${name}>)
        set_tests_properties(${batch} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 3600 COST ${cost}
            FIXTURES_SETUP ${name}.batch ENVIRONMENT
            "QT_QPA_PLATFORM=offscreen;SONDREL_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;SONDREL_CASE_TIMEOUT=${ARG_TIMEOUT}")
    endforeach()
    set(batch FIXTURES_REQUIRED ${name}.batch)
    # Parameterized cases are named by their generator's name or index, never by the printed value,
    # which may hold addresses. One variable per property: the discovery script would split a list.
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        NO_PRETTY_VALUES
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen
        ENVIRONMENT_MODIFICATION SONDREL_TEST_TMP=set:${CMAKE_BINARY_DIR}/testtmp ${batch})
endfunction()
