# The foundation modules with windows and data access: the error dialog and error reporting, the SQL
# and ADO helpers, the themed button and the long-range scroll bar.
target_sources(fTb2 PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/basAdoSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/basAdoSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/basSqlSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/basSqlSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/basPimGridError.cpp ${CMAKE_CURRENT_LIST_DIR}/basPimGridError.h
    ${CMAKE_CURRENT_LIST_DIR}/frmError.cpp ${CMAKE_CURRENT_LIST_DIR}/frmError.h
    ${CMAKE_CURRENT_LIST_DIR}/tbt.cpp ${CMAKE_CURRENT_LIST_DIR}/tbt.h
    ${CMAKE_CURRENT_LIST_DIR}/vsc.cpp ${CMAKE_CURRENT_LIST_DIR}/vsc.h)
# The error dialog's title is the library's product name.
sondrel_version_info(fTb2 FILE ${CMAKE_SOURCE_DIR}/resources/version/fTb2.ini)
