# The foundation modules with windows and data access: the error dialog and error reporting, the SQL
# and ADO helpers, the themed button, the long-range scroll bar, the common-control host, the multi-line
# text box, the date picker, the popups' focus hooks, the about box, the library's App object and
# finding a field control's table control.
target_sources(fTb2 PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/basAdoSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/basAdoSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/basSqlSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/basSqlSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/basPimGridError.cpp ${CMAKE_CURRENT_LIST_DIR}/basPimGridError.h
    ${CMAKE_CURRENT_LIST_DIR}/frmError.cpp ${CMAKE_CURRENT_LIST_DIR}/frmError.h
    ${CMAKE_CURRENT_LIST_DIR}/tbt.cpp ${CMAKE_CURRENT_LIST_DIR}/tbt.h
    ${CMAKE_CURRENT_LIST_DIR}/vsc.cpp ${CMAKE_CURRENT_LIST_DIR}/vsc.h
    ${CMAKE_CURRENT_LIST_DIR}/wct.cpp ${CMAKE_CURRENT_LIST_DIR}/wct.h
    ${CMAKE_CURRENT_LIST_DIR}/mtb.cpp ${CMAKE_CURRENT_LIST_DIR}/mtb.h
    ${CMAKE_CURRENT_LIST_DIR}/dtp.cpp ${CMAKE_CURRENT_LIST_DIR}/dtp.h
    ${CMAKE_CURRENT_LIST_DIR}/basSubclassing.cpp ${CMAKE_CURRENT_LIST_DIR}/basSubclassing.h
    ${CMAKE_CURRENT_LIST_DIR}/frmAbout.cpp ${CMAKE_CURRENT_LIST_DIR}/frmAbout.h
    ${CMAKE_CURRENT_LIST_DIR}/LibraryApp.cpp ${CMAKE_CURRENT_LIST_DIR}/LibraryApp.h
   )
# The error dialog's title and the about box's texts come from the library's version resource.
sondrel_version_info(fTb2 FILE ${CMAKE_SOURCE_DIR}/resources/version/fTb2.ini)
