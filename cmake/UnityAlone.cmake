# The unity build (SONDREL_UNITY, the test builds) compiles a target's sources in batches. A source below
# is compiled on its own there: it defines, in its anonymous namespace or at file scope, a name that
# another source of the same target defines too, and a batch would see both. Paths are relative to the
# source root. A source that does not clash belongs in no list: the batches are what keeps `make test`
# within its time.
set(SONDREL_UNITY_ALONE
    platform/ado/Connection.cpp platform/ado/Recordset.cpp platform/ado/SqliteDriver.cpp
    platform/ado/providers/FileTableDriver.cpp platform/ado/providers/JetDriver.cpp
    platform/ado/providers/OdbcDriver.cpp platform/ado/providers/PgDriver.cpp
    platform/ado/providers/TextDriver.cpp platform/adox/ChangeColumn.cpp platform/win/Registry.cpp
    controls/dialogs/frmFilterOrder.cpp controls/dialogs/frmFind.cpp controls/dialogs/frmTxtZoom.cpp
    controls/dialogs/frmVscPos.cpp controls/fields/cboLayout.cpp controls/fields/frmOLE.cpp
    controls/fields/ppt.cpp controls/foundation/basPimGridDataFormat.cpp controls/foundation/frmAbout.cpp
    controls/foundation/frmError.cpp controls/foundation/tbt.cpp controls/foundation/vsc.cpp
    controls/foundation/wct.cpp controls/pages/ppgForeigns.cpp controls/pages/ppgTxtFormat.cpp
    controls/table/tbvGrid.cpp
    controls/table/tbvKeys.cpp controls/table/tbvPaint.cpp
    editors/TableDesignCatalog.cpp editors/frmSqlCommand.cpp editors/frmStruct.cpp workspace/frmSchemaIni.cpp
    workspace/CTree.cpp workspace/DataBases.cpp workspace/Global.cpp workspace/frmConnProps.cpp
    tests/convert/LiteralsTest.cpp tests/convert/SavedFormTest.cpp tests/dialogs/ZoomBoxTest.cpp
    tests/fields/ComboLayoutTest.cpp tests/fields/DatePickerFormatTest.cpp tests/fields/FieldValueTest.cpp
    tests/fields/OptionGroupLayoutTest.cpp tests/fields/TxtFrameTest.cpp tests/pages/ColumnsPageTest.cpp
    tests/pages/LookupsPageTest.cpp tests/pages/StylePageTest.cpp tests/providers/EngineTest.cpp
    tests/providers/LostUpdateTest.cpp tests/providers/PostgresTest.cpp tests/table/TbvEnginesTest.cpp
    tests/table/TbvScrollingTest.cpp tests/table/TbvTypedValuesTest.cpp tests/table/TbvUserGridTest.cpp
    tests/table/TbvViewsTest.cpp tests/win/ShellTest.cpp tests/workspace/TreeTest.cpp
)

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
