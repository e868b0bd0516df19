# The further providers, compiled into fqado, but for the drivers that need an engine's client library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
pkg_check_modules(ODBCINST REQUIRED IMPORTED_TARGET odbcinst)

target_sources(fqado PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Providers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Providers.h
    ${CMAKE_CURRENT_LIST_DIR}/ProviderSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProviderSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/StatementEngines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineModule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineModule.h
    ${CMAKE_CURRENT_LIST_DIR}/PgProfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OdbcProfiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileTableDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileTableDriver.h
    ${CMAKE_CURRENT_LIST_DIR}/AccessQueries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AccessQueries.h
    ${CMAKE_CURRENT_LIST_DIR}/JetDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JetDriver.h
    ${CMAKE_CURRENT_LIST_DIR}/TextDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextDriver.h
    ${CMAKE_CURRENT_LIST_DIR}/IsamFormats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IsamFormats.h)
target_include_directories(fqado PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fqado PRIVATE ${CMAKE_DL_LIBS})

# PostgreSQL's driver and the ODBC driver, each a library of its own that fqado loads (EngineModule.h)
# when a connection first asks for its engine, so that libpq, the ODBC driver manager and the forty
# libraries they pull in (TLS, Kerberos, LDAP ...) are not loaded with the program. A test or benchmark
# that makes a driver itself links its library.
sondrel_library(fqadopg
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PgDriver.cpp ${CMAKE_CURRENT_LIST_DIR}/PgDriver.h
    PUBLIC_DEPS fqado
    PRIVATE_DEPS PkgConfig::LIBPQ)
sondrel_hot_code(fqadopg)
sondrel_library(fqadoodbc
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OdbcDriver.cpp ${CMAKE_CURRENT_LIST_DIR}/OdbcDriver.h
        ${CMAKE_CURRENT_LIST_DIR}/OdbcDriverCharset.cpp ${CMAKE_CURRENT_LIST_DIR}/OdbcDriverCharset.h
    PUBLIC_DEPS fqado
    PRIVATE_DEPS PkgConfig::ODBC PkgConfig::ODBCINST)
sondrel_hot_code(fqadoodbc)
# Whatever may open a connection depends on this, so that the modules are built with it (fqado itself
# cannot: they link it).
add_custom_target(fqado_engines)
add_dependencies(fqado_engines fqadopg fqadoodbc)

# Access files are read by a helper process, so that a damaged file cannot take the program down.
pkg_check_modules(LIBMDB REQUIRED IMPORTED_TARGET libmdb)
add_executable(sondrel-mdb-helper ${CMAKE_CURRENT_LIST_DIR}/mdbhelper.cpp)
target_link_libraries(sondrel-mdb-helper PRIVATE PkgConfig::LIBMDB)
# The fuzz build reads no Access file, so it leaves the helper unbuilt.
if(NOT SONDREL_FUZZ)
    add_dependencies(fqado sondrel-mdb-helper)
endif()
target_compile_definitions(fqado PRIVATE
    SONDREL_MDB_HELPER_BUILD_PATH="$<TARGET_FILE:sondrel-mdb-helper>")
