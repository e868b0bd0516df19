# The table control: its record-source text work and count arithmetic on their own (tests and the fuzz
# target use them without widgets), the control and its column model in fTb2.
sondrel_library(fTb2TableText STATIC
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordSource.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordSource.h
            ${CMAKE_CURRENT_LIST_DIR}/RecordCounts.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordCounts.h
    PUBLIC_DEPS fqautomation)
target_include_directories(fTb2TableText PUBLIC ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(fTb2TableText PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(fTb2 PUBLIC fTb2TableText)
target_sources(fTb2 PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Columns.cpp ${CMAKE_CURRENT_LIST_DIR}/Columns.h
    ${CMAKE_CURRENT_LIST_DIR}/Column.cpp ${CMAKE_CURRENT_LIST_DIR}/Column.h
    ${CMAKE_CURRENT_LIST_DIR}/ColumnBinding.cpp ${CMAKE_CURRENT_LIST_DIR}/ColumnLookups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColumnArrays.cpp ${CMAKE_CURRENT_LIST_DIR}/ColumnArrays.h
    ${CMAKE_CURRENT_LIST_DIR}/tbv.h
    ${CMAKE_CURRENT_LIST_DIR}/tbvLifecycle.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvRecordSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvBinding.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvNavigation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvAdapters.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvFetchProgress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvRequery.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvRecordsetEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvSync.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvAux.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvViews.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvFormView.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvSizing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvValues.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvRecords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvCellEditor.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvPaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CellEditSession.cpp ${CMAKE_CURRENT_LIST_DIR}/CellEditSession.h
    ${CMAKE_CURRENT_LIST_DIR}/ControlLayout.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/RecordState.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordState.h
    ${CMAKE_CURRENT_LIST_DIR}/RowsWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/RowsWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/tbvGridEvents.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvScrolling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvKeys.cpp ${CMAKE_CURRENT_LIST_DIR}/tbvPopups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tbvDialogHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LongWork.cpp ${CMAKE_CURRENT_LIST_DIR}/LongWork.h
    ${CMAKE_CURRENT_LIST_DIR}/TbvFinding.cpp ${CMAKE_CURRENT_LIST_DIR}/TbvFinding.h
    ${CMAKE_SOURCE_DIR}/controls/foundation/basWeakReference.cpp
    ${CMAKE_SOURCE_DIR}/controls/foundation/basWeakReference.h
    ${CMAKE_SOURCE_DIR}/controls/foundation/basPimGridTbv.cpp
    ${CMAKE_SOURCE_DIR}/controls/foundation/basPimGridTbv.h)
