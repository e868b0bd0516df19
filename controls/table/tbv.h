#pragma once
// The data-bound table control: it shows the rows of one record source in a grid or, one record at a
// time, in field controls on a form view; the user moves, edits, adds and deletes records in it.
//
// One control, its members grouped in files by concern (parts of its state are objects, below):
//   tbvLifecycle.cpp        creation, property bag (the column arrays: ColumnArrays.h), focus, end
//   tbvRecordSource.cpp     the record source and its SQL parts (RecordSource.h does the text work)
//   tbvBinding.cpp          Connection, Recordset, DataSource, binding a recordset
//   tbvNavigation.cpp       positions, counts (RecordCounts.h), moving between records
//   tbvAdapters.cpp         the host's data adapter, PushData and PullData
//   tbvFetchProgress.cpp    the "Refresh" button's picture while records arrive
//   tbvRequery.cpp          Refresh
//   tbvRecordsetEvents.cpp  the bound recordset's fetch and move events
//   tbvSync.cpp             Sync and the small tests other parts share
//   tbvAux.cpp              the hidden service entry Aux
//   tbvGrid.cpp             the grid's rows
//   tbvViews.cpp            the views and the toolbar's state
//   tbvFormView.cpp         the field controls of the form view
//   tbvSizing.cpp           sizes and anchoring
//   tbvLayout.cpp           the inner controls on resize, the form view's canvas
//   tbvScrolling.cpp        the record scroller
//   tbvGridEvents.cpp       the grid's cell, click, key and selection events
//   tbvValues.cpp           column values and their display
//   tbvRecords.cpp          saving, adding, deleting and undoing records
//   tbvCellEditor.cpp       opening and closing a cell edit, the cell editor
//   tbvKeys.cpp             the keyboard: moves between cells and records, the control's commands
//   tbvPopups.cpp           the lookup list, the zoom box and type-ahead in lookup columns
//   tbvPaint.cpp            the first paint
//   tbvDialogHost.cpp       what the dialogs and popups ask of their owner (DialogHost)
// Parts of the state live in objects of their own, which hold no widget:
//   CellEditSession.h/.cpp  the cell edit: its editor, popups and flags
//   ControlLayout.h/.cpp    sizes, anchoring, the size grip and the fitting of the grid's lines
//   RecordState.h/.cpp      the bound recordset's count and the current record's flags (bound, own
//                           moves, a new record, the delete mark, collecting the field controls' values)
//   RowsWindow.h/.cpp       the grid's window of rows: their keys and pictures, the current record's
//                           row, the first row's position, a key's move, the position kept over a requery
// TbvFinding.h/.cpp finds a table control as a `tbv` (from a control, its extender or its window).
// The column model is Columns.h/.cpp and Column.h/.cpp (ColumnBinding.cpp, ColumnLookups.cpp), its
// property-bag arrays ColumnArrays.h/.cpp.
// RecordSource.h/.cpp composes a SELECT from its parts and splits one back; RecordCounts.h/.cpp is the
// count while an asynchronous fetch runs and the scroller's range (both in fTb2TableText).
// LongWork.h/.cpp guards the long work the control starts (below).
// table.cmake builds this folder into fTb2 and the text part into fTb2TableText.
//
// Long work and what can reach the control while it waits. A requery (Refresh with the record source:
// a new order or filter from the filter dialog, the toolbar's Refresh, F5), Find, Ctrl+End and the
// fetch of every row wait for the engine with the event loop running (the data layer's LongOperation,
// the SQLite step aside, the PostgreSQL answer awaited). What the user asks for is a request
// (LongWork::request: F5 and Ctrl+End in HandleKeyDown, the toolbar's Refresh, the scroller's end, the
// dialogs' RequestFilterAndOrder and RequestFind, a key or scroller move past the records counted while
// the engine still sorts them aside, AwaitSortedKeys): taken or refused with a beep at once, the control busy
// (hourglass) and the caller returned; the work runs from the event loop, then LongWork::finished and
// the requester's completion, which shows a failure. The synchronous members a host calls (Refresh,
// ApplyFilterAndOrder, FindRecord) keep their wait in a LongWork::Scope. Between a request and the
// start of its work, what reaches the control is met as during the wait below, but for the toolbar's
// Refresh, which is refused too. During a wait the rest of the program answers (the main window's
// menus, the other windows, dialogs); what the event loop delivers to the control's window is met so:
//   paint          the grid draws the texts of its last fill (no read of a recordset); the first-paint
//                  work (tbvPaint.cpp) is put off to the end
//   key            refused with a beep by LongWork's input guard (the grid, the cell editor, the
//                  scroller, the toolbar, menus and dialogs of the window); HandleKeyDown refuses too;
//                  Esc stops the control's own work as the toolbar's Refresh does
//   mouse, wheel   clicks refused with a beep, wheel, drags and moves dropped; so the toolbar's
//                  buttons, the record mark, the cell buttons and the scroll bars are not reached,
//                  but for the toolbar's Refresh, which stops the work (a requery's open too: the
//                  rows, the order and the filter stay as they were)
//   progress       the Refresh button shows the fetch pictures in turn while the work goes on
//                  (LongWork::stillWorking), as it does while records arrive
//   shortcuts      an action's shortcut (the sort command, Close) refused with a beep during the
//                  control's own work; the menu bar's keys and other windows' shortcuts answer
//   timer          the first-paint work put off; the bound recordset's fetch steps wait for the
//                  data layer's long operation to end (ado::Recordset::fetchStep); a request's work
//                  delivered inside another wait starts once that wait has ended
//   close          the window that holds the control stays; it is closed again once the work and the
//                  requester's completion have ended
//   resize         the geometry follows; the inner layout (tbvLayout.cpp) is put off to the end
//   recordset      a requery's new recordset is connected only once it is open; the old one is
//   events         disconnected before; Find's and Ctrl+End's moves are the work's own
//   host's code    Refresh raises 3711; ApplyFilterAndOrder, FindRecord, HandleKeyDown and the
//                  requests are refused with a beep
//
// Events are signals; flags travel by reference and the host may change them. What hosts bind late
// is a Q_PROPERTY or Q_INVOKABLE.

#include "CellEditSession.h"
#include "ComError.h"
#include "ControlLayout.h"
#include "DialogHost.h"
#include "FieldHost.h"
#include "RecordNavigation.h"
#include "RecordState.h"
#include "RowsWindow.h"
#include "UserControl.h"
#include "Variant.h"
#include "WindowHandle.h"

#include "Column.h"
#include "Extender.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
class Recordset;
class Error;
} // namespace ado
class Column;
class Columns;
class Extender;
class FlexGrid;
class frmFilterOrder;
class frmFind;
class frmVscPos;
class StatusBar;
class ImageList;
class PropertyBag;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QScrollBar;
class Toolbar;
class ToolbarButton;
class tbt;
class frmLstPopup;
class frmTxtZoom;
class LongWork;
class txt;
class vsc;

class tbv : public QWidget,
            public RecordNavigation,
            public IHostedControl,
            public FieldHost,
            public DialogHost
{
    Q_OBJECT
    Q_INTERFACES(RecordNavigation IHostedControl FieldHost DialogHost)

    Q_PROPERTY(QString SqlSelect READ SqlSelect WRITE setSqlSelect)
    Q_PROPERTY(QString SqlFrom READ SqlFrom WRITE setSqlFrom)
    Q_PROPERTY(QString SqlWhere READ SqlWhere WRITE setSqlWhere)
    Q_PROPERTY(QString SqlOrderBy READ SqlOrderBy WRITE setSqlOrderBy)
    Q_PROPERTY(QString OrderBy READ OrderBy WRITE setOrderBy)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(QString RecordSource READ RecordSource WRITE setRecordSource)
    Q_PROPERTY(QString DataMember READ DataMember WRITE setDataMember)
    Q_PROPERTY(QObject *Connection READ ConnectionObject WRITE setConnectionObject)
    Q_PROPERTY(QObject *Recordset READ RecordsetObject WRITE setRecordsetObject)
    Q_PROPERTY(QObject *DataSource READ DataSourceObject WRITE setDataSourceObject)
    Q_PROPERTY(bool DisplayAll READ DisplayAll WRITE setDisplayAll)
    Q_PROPERTY(QObject *Columns READ ColumnsObject)
    Q_PROPERTY(bool ReadOnly READ ReadOnly)
    Q_PROPERTY(Variant RecordCount READ RecordCount WRITE setRecordCount)
    Q_PROPERTY(int Updatability READ Updatability WRITE setUpdatability)
    Q_PROPERTY(int VisibleLines READ VisibleLines WRITE setVisibleLines)
    Q_PROPERTY(int View READ View WRITE setView)
    Q_PROPERTY(int ViewsAllowed READ ViewsAllowed WRITE setViewsAllowed)
    Q_PROPERTY(bool Dirty READ Dirty WRITE setDirty)
    Q_PROPERTY(QObject *ActiveColumn READ ActiveColumnObject)
    Q_PROPERTY(int AllowCellResizing READ AllowCellResizing WRITE setAllowCellResizing)
    Q_PROPERTY(int AutoResize READ AutoResize WRITE setAutoResize)
    Q_PROPERTY(double Right READ Right WRITE setRight)
    Q_PROPERTY(double Bottom READ Bottom WRITE setBottom)
    // ---- grid and views ----
    Q_PROPERTY(double CellLeft READ CellLeft)
    Q_PROPERTY(double CellTop READ CellTop)
    Q_PROPERTY(double CellWidth READ CellWidth)
    Q_PROPERTY(double CellHeight READ CellHeight)

public:
    enum eView { GridView = 1, FormView = 2 };
    enum eViews { GridOnly = 1, FormOnly = 2, Both = 3 };
    enum eAxes { None = 0, Horizontal = 1, Vertical = 2, BothAxes = 3 };
    enum eRefresh { Redraw = 0, WithRecordSource = 1, DataOfRow = 2 };

    explicit tbv(QWidget *parent = nullptr);
    ~tbv() override;

    // ---- life cycle and property bag ----
    void InitProperties() override;
    void AmbientChanged(const QString &PropertyName) override;
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag);
    // Called by the lookup list and the zoom box when they close: the next focus entry is skipped.
    void PopupClosed() override { m_cellEdit.NotePopupClosed(); }

    // ---- record source ----
    QString SqlSelect() const { return m_strSqlSelect; }
    void setSqlSelect(const QString &text);
    QString SqlFrom() const { return m_strSqlFrom; }
    void setSqlFrom(const QString &text);
    QString SqlWhere() const { return m_strSqlWhere; }
    void setSqlWhere(const QString &text);
    QString SqlOrderBy() const override { return m_strSqlOrderBy; }
    void setSqlOrderBy(const QString &text);
    QString OrderBy() const override { return m_strOrderBy; }
    void setOrderBy(const QString &text);
    QString Filter() const override { return m_strFilter; }
    // With a connection the record source is composed again; without one the bound recordset and its
    // painting clone are filtered at once (error 91 without a recordset).
    void setFilter(const QString &text);
    QString RecordSource() const { return m_strRecordSource; }
    // Kept as it stands and split into the parts; a text that is not a SELECT raises error 5.
    void setRecordSource(const QString &text);
    QString DataMember() const { return m_strDataMember; }
    void setDataMember(const QString &name);

    // ---- binding ----
    std::shared_ptr<ado::Connection> Connection() const override { return m_cnnConnection; }
    // Another connection drops the bound recordset.
    void setConnection(std::shared_ptr<ado::Connection> connection);
    std::shared_ptr<ado::Recordset> Recordset() const override { return m_mrec; }
    // Binds an opened recordset (or opens a closed one) without a requery of the control's own.
    void setRecordset(std::shared_ptr<ado::Recordset> rs);
    Variant DataSource() const { return m_objDataSource; }
    void setDataSource(const Variant &source);
    bool DisplayAll() const { return m_fDisplayAll; }
    void setDisplayAll(bool on);
    ::Columns *Columns() const { return m_mColumns.get(); }
    std::shared_ptr<::Columns> sharedColumns() const { return m_mColumns; }
    bool ReadOnly() override;

    // ---- counting and navigation (RecordNavigation) ----
    std::shared_ptr<ado::Recordset> PaintClone() const override { return m_recPaint; }
    int32_t Updatability() const override { return m_lngUpdatability; }
    void setUpdatability(int32_t bits) { m_lngUpdatability = bits; }
    Variant AbsolutePositionOf(ado::Recordset &rs) override;
    Variant BookmarkOf(ado::Recordset &rs) override;
    bool IsNewRowMark(const Variant &varKey) const override;
    int32_t EditModeOf() override;
    bool IsRecordsetEmpty(ado::Recordset &rs) override;
    bool Dirty() override;
    void setDirty(bool dirty) override;
    bool DeleteMarked() const override { return m_record.DeleteMarked(); }
    Variant RecordCount() override;
    // A number sets the known count and the scroller's range; ("tbvDotnet", object) installs the data
    // adapter, ("ftbConDotnet", object) the connection adapter.
    void setRecordCount(const Variant &count) override;
    int32_t RecordCountOf(ado::Recordset &rs) override;
    void GoToBookmark(ado::Recordset &rs, const Variant &key) override;
    void MoveToGridRow(int row) override;
    void MovePaintCloneNext() override;
    void MovePaintCloneBy(int32_t &delta) override;
    // While the records still arrive: the count of the whole source, read with the last records from
    // its end, so that the scroller reaches the last record at once.
    void CountToLastRecord();
    void ActivateRecord() override;
    // `intoView` false: a current record outside the grid's rows stays out of view, the rows as they are.
    void activateRecord(bool intoView);
    Q_INVOKABLE void Sync(const Variant &Id = Variant::missing(),
                          const QString &strColumn = QString()) override;
    bool FindRecord(const QString &criteria, int32_t direction) override;
    bool RequestFind(const QString &criteria, int32_t direction,
                     const std::function<void(bool found)> &done) override;
    void SaveRecord(bool &fOk) override;

    // ---- what the dialogs and popups ask of their owner (tbvDialogHost.cpp) ----
    QString HostCaption() const override;
    QWidget *DialogOwner() override { return this; }
    void ApplyFilterAndOrder(const QString &filter, const QString &order) override;
    bool RequestFilterAndOrder(const QString &filter, const QString &order,
                               const std::function<void(bool ok)> &done) override;
    FieldColumn *ActiveFieldColumn() const override;
    QRect ActiveCellRect() override;
    void ShowCellButtonBeside(const QRect &cell) override;
    // For the host whose window closes (and for a requery, which leaves the record too): what is being
    // typed is handed over and the edit saved as leaving the record would. False (the failure told once,
    // as a move to another record tells it, the edit kept) when the window must stay open.
    Q_INVOKABLE bool SaveBeforeClose();
    // The library's about box, as every control of the library shows it.
    Q_INVOKABLE void AboutBox();
    void AddNewRecord() override;
    void DeleteOrUndo(bool &fDelete) override;
    void UndoEdit() override;
    void ResyncRecord() override;
    void CancelRecordUpdate() override;
    void PushData() override;
    void PullData() override;

    // ---- requery ----
    Q_INVOKABLE void Refresh(int mode = WithRecordSource);

    // ---- views, grid and sizes ----
    int View();
    void setView(int view);
    int ViewsAllowed() const { return m_intViewsAllowed; }
    void setViewsAllowed(int views);
    // Presses the toolbar button of the view and shows it; errors reach the caller.
    void ApplyView(int view);
    // The view shown now: 1 while the "Grid" button is pressed, else 2.
    int IsGridViewShown() const;
    int FormLayout() const { return m_lngFormLayout; }
    void setFormLayout(int bits) { m_lngFormLayout = bits; }
    int VisibleLines() const { return m_rows.Lines(); }
    void setVisibleLines(int lines);
    int AllowCellResizing() const { return m_lngAllowCellResizing; }
    void setAllowCellResizing(int value);
    int AutoResize() const { return m_layout.AutoResize(); }
    void setAutoResize(int axes);
    double Right();
    void setRight(double twips);
    double Bottom();
    void setBottom(double twips);
    // 1 when the host's width is kept, plus 2 when its height is; fSizeNow gives the host those sizes.
    Q_INVOKABLE int SizeParent(bool fSizeNow = false);
    Q_INVOKABLE void setSizeParent(int axes);

    // ---- grid and views ----
    // The grid's current cell, in twips on the control; reading leaves the grid's first column alone.
    double CellLeft();
    double CellTop();
    double CellWidth();
    double CellHeight();
    // A flag of the design-time property pages; the control never reads it.
    bool FlagForPages() const { return m_fPagesFlag; }
    void setFlagForPages(bool on) { m_fPagesFlag = on; }

    // ---- values ----
    Column *ActiveColumn() const { return m_activeColumn; }
    QObject *ActiveColumnObject() const;
    void setActiveColumn(Column *column);
    // Writes a column's value into the current record; Null into a field that is not nullable raises
    // &H80040E21.
    void SetColumnValue(Column *col, const Variant &varValue);
    // A field control's value into its column: a value the field refuses is told to the user with the
    // field's own message (not while the values are being collected for a save or a move, whose caller
    // tells) and raised back to the control, which keeps the user there with the text as typed.
    void WriteFieldValue(Column *col, const Variant &value);
    void FormatColumnValue(Column *col, Variant &varValue, ado::Recordset *rec);
    void RaiseValidateValue(int16_t intCol, bool &fOk) { emit ValidateValue(intCol, fOk); }
    // Columns are addressed by index (a name raises error 5); index - 10000 from a field control that
    // holds the focus already.
    void FocusColumn(const QString &strName, int16_t intCol) override;
    void SetBooleanCellPicture(int32_t lngRow, int32_t lngCol, const Variant &varValue);

    // ---- the field controls' side (FieldHost) ----
    // Columns.Item for a field control: by index or key; raises when there is no such column.
    FieldColumn *ColumnsItem(const Variant &vntIndexKey) override;
    void TellKeyRefused(QWidget *field, bool binaryValue) override;
    void TakeBackRefusal() override;

    // ---- cell editor, keyboard and popups ----
    // The key handling of the grid, the cell editor and the control itself: moves between cells and
    // records and the control's commands. KeyCode 0 (and Shift 0 where a key is taken whole) on
    // return consumes the key. An entry the cell editor cannot read raises here, the user staying in
    // the cell.
    void HandleKeyDown(int16_t &KeyCode, int16_t &Shift);
    // The cell editor ("txtEdi", made on the first cell edit) through its extender, or nullptr.
    Extender *CellEditor() const { return m_cellEdit.Editor(); }
    txt *CellEditorField() const { return m_cellEdit.EditorField(); }
    bool CellEditorVisible() const { return m_cellEdit.EditorVisible(); }
    // The active cell is a check-box cell the user may toggle.
    bool CheckCellEditable() const { return m_cellEdit.CheckCellEditable(); }
    tbt *ComboButtonControl() const { return cmdButton; }
    tbt *ZoomButtonControl() const { return cmdZoom; }
    // The control's own window, which carries the "tbv" window property: a field control keeps it to
    // find its table control again (basWeakReference::TbvFromHwnd, TbvFinding.h).
    Hwnd UserControlHwnd() const { return hwndOf(this); }
    // The click handlers of the drop-down and zoom buttons: open the popup, or close it when open.
    void ComboButtonClick();
    void ZoomButtonClick();
    // The click handler of the "..." button beside the open lookup list: the lookup's form comes forward
    // on the active column's key.
    void ForeignFormButtonClick();

    // ---- the hidden service entry ----
    Q_INVOKABLE Variant Aux(const Variant &v);

    // ---- for the library's own classes ----
    FlexGrid *GridControl() const { return fgd1; }
    // The cell button the lookup list places beside the current cell.
    tbt *CmdEtcControl() const { return cmdEtc; }
    Toolbar *ToolbarControl() const { return tbr1; }
    ::vsc *RecordScroller() const { return m_vsc; }
    // The host form, or nullptr.
    QObject *ParentObject() const;
    // The name of this control on its host form.
    QString ControlName() const;
    QObject *DotnetConnectionObject() const { return m_objConnectionAdapter; }
    QObject *DataAdapter() const { return m_objDataAdapter; }
    // The control holds no internal data object of its own.
    QObject *GetInternalObject() const { return nullptr; }
    bool ColumnIsPlain(Column *col);
    bool HasFocus();
    // True remembers the grid's current cell; False puts the grid back on it (once).
    void KeepGridCell(bool fKeep);
    // The control itself moves the grid's current cell: the grid's cell events let it pass.
    bool SettingGridCell() const { return m_fSettingGridCell; }
    void AutoCreateFieldControls(Column *col, bool fReplace, Extender *&created, bool &fCreated);
    void FitMadeFieldLabels(const std::vector<Extender *> &made);
    void UpdateToolbar(bool fStale);
    bool DataStale() const { return m_rows.DataStale(); }
    void FillGrid(const Variant &fSyncToCurrent = Variant::missing());
    void LoadCurrentValues();
    // Returns false where the engine refused to give a field of the row: its cells are left empty and
    // the refusal is kept to be told once (TellUnreadRows).
    bool PaintRow(int row);
    // The engine's refusal to give rows painted is told once, after the paint that met it, until a row
    // reads whole again: rows it did not give are not shown, and nothing else would say why.
    void TellUnreadRows();
    int ActiveGridRow() const { return m_rows.ActiveRow(); }
    // The grid rows' keys: a bookmark, or "*0" / "*1" for a new record.
    const std::vector<Variant> &RowKeys() const { return m_rows.Keys(); }
    bool IsCellEditing() const { return m_cellEdit.Editing(); }
    void SetCellEditorActive(bool active);
    // After the grid's rows moved by code: the open cell edit follows its record or closes.
    void FollowCellEditor(const Variant &keyBefore);
    int DesignColumns() const { return m_intDesignColumns; }
    int StartView() const { return m_intStartView; }
    // The images of the toolbar's "Refresh" button while records arrive: 1 starts timing, 2 advances
    // at most every 0.3 seconds, 0 restores the button's picture.
    void ShowFetchProgress(int mode);
    // The clock the fetch picture reads, in seconds since midnight; tests set their own.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // The guard of the long work the control starts (LongWork.h).
    LongWork *LongWorkGuard() const { return m_longWork; }

    QObject *ConnectionObject() const;
    void setConnectionObject(QObject *connection);
    QObject *RecordsetObject() const;
    void setRecordsetObject(QObject *rs);
    QObject *DataSourceObject() const override { return m_objDataSource.object(); }
    void setDataSourceObject(QObject *source);
    QObject *ColumnsObject() const;

signals:
    void BeforeRequery(bool &fCancel);
    void AfterRequery(bool &fRequeryWasOk);
    void NewActiveRecord();
    void BeforeUpdate(bool &fCancel);
    void AfterUpdate(bool &fUpdateWasOk);
    void BeforeAddNew(bool &fCancel);
    void AfterAddNew(bool &fAddNewWasOk);
    void BeforeDeleteRecord(bool &fCancel);
    void AfterDeleteRecord(bool &fDeleteRecordWasOk);
    void FormatValue(int16_t intCol, Variant &varValue, ado::Recordset *rec);
    void ValidateValue(int16_t intCol, bool &fOk);
    // cell editor: True leaves the cell without an editor; AfterCellEditorExit follows every
    // BeforeCellEditorEnter once.
    void BeforeCellEditorEnter(bool &fCancel);
    void AfterCellEditorExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // cell editor, keyboard and popups: the control's own keys go to HandleKeyDown.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // life cycle
    void Initialize();
    void Terminate();
    void EnterFocus();
    void ExitFocus();
    void layoutInner();
    bool userMode() const;
    void announce(const QString &name);
    void repaintInDesign();
    // record source
    QString ResolveQuoteMarkers(const QString &text);
    Variant SchemaLookup(int lngSchema, const QString &strKey, const QString &strValueField);
    void ComposeRecordSource();
    void SplitRecordSource();
    void setPart(QString &part, const QString &text, const QString &name);
    // binding
    void BindRecordset(std::shared_ptr<ado::Recordset> rs, bool fTakeSource);
    void AfterBind();
    int32_t PromptErrorAction(const QString &strSource);
    // A step that should not fail: a failure is put to the user (PromptErrorAction under `source`), who
    // retries it, goes on (true) or gives up (false).
    bool askedStep(const QString &source, const std::function<void()> &step);
    // A step whose failure the user must know of (a value not shown, a command that did nothing): a
    // failure is shown in the library's error dialog as coming from `source`; returns whether it ran.
    bool shownStep(const QString &source, const std::function<void()> &step);
    void connectRecordset();
    // The bound recordset and the painting clone; error 91 while there is none.
    ado::Recordset &bound() const;
    ado::Recordset &paintClone() const;
    // The bookmark of the record a search finds, Empty when none matches. The search walks a clone of its
    // own, from the current record for next and previous, so that its moves reach no view; a criterion the
    // engine refuses is raised.
    Variant findOnClone(const QString &criteria, int32_t direction);
    // The bound recordset moved to a record found: a record without changes that is not saved (a new one
    // nothing was typed into) is let go first. False, with a beep, when the current record has changes.
    bool moveToFound(const Variant &mark);
    // navigation
    bool IsServerCursor();
    bool ErrorPending();
    int32_t SafeEditMode();
    // adapters
    void pullStep(const std::function<void()> &step);
    // The field controls' values into the record; a refusal is shown and false returned.
    bool pullDataOrShow();
    // Hands over what the person is typing, as a move to another record does: the open cell's text, or
    // in the form view the text of the field that has the focus. Text that does not read as the column's
    // value is refused and told, and false comes back: the person stays in the entry with it.
    bool HandOverEntry();
    // column arrays
    // requery
    void failRefresh(bool editorOnEntry);
    // The open cell editor shows the active column's value as it stands now.
    void ShowActiveValueInEditor();
    // grid
    void InitGridOnce();
    // The lines that fit the grid's height. `keepFirstRow`: a resize the user sees, which leaves the first
    // row's record where it is while the current record stays in view, as it does where the repaint comes
    // late, after the user went on; else the current record comes to the first row.
    void FitVisibleLines(bool keepFirstRow = false);
    void fitLines(int lines, bool keepFirstRow);
    // The rows filled again from the record `firstKey` down, that record staying in the first row; false
    // (nothing filled) when it is no record of the rows (a new-record row, one deleted).
    bool FillGridFrom(const Variant &firstKey);
    void SetRowMarker(int row, int32_t picture);
    // The row of the record marked for deletion red and struck through, every other row plain.
    void PaintDeleteMark();
    void InsertGridRow(int row, const Variant &bookmark = Variant::missing());
    // After the record of grid row `row` was deleted: the row goes, the rows below move up, and the
    // record after the last row shown (or the new-record row) fills the last line. The last record
    // deleted from the first row leaves a new record started there. False when the grid must be filled
    // afresh instead.
    bool CloseGridRowOfDeleted(int row);
    // The recordset is gone: its rows go from the grid with their keys, and an open edit without
    // writing, so that no click, key or view reaches a record that is not there.
    void ForgetRows();
    void ShowCurrentRecordInGrid();
    void SelectGridColumn(int col);
    void SaveOrRestoreGridPosition(bool fRestore);
    // records
    void DeleteCurrentRecord(bool &fFailed);
    // cell editor, keyboard and popups
    void initEditing();
    void CreateCellEditor();
    void EnterCellEditor();
    void ExitCellEditor(bool &fCancel);
    // Closes an open cell edit without writing what the editor holds (an undo, a record left or gone),
    // the focus going to the grid as SetCellEditorActive(false) gives it.
    void DropCellEdit();
    // The focus on the open editor, or on the grid while none is shown, when the control has it.
    void FocusEditorOrGrid();
    Column *GridColumn() const;
    void CellEditorChange();
    void WriteEditorValue(const Variant &value);
    void CellEditorKeyUp(int16_t &KeyCode, int16_t &Shift);
    bool ColumnIsEditable(int index) const;
    // Says that what the user types is refused: the source or the column is read-only, or the value is
    // binary and changes in its own window. The window's status bar says it at every refused key; the
    // tip beside the cell (the form view's `field`) says it once for each source.
    void TellReadOnly(QWidget *field = nullptr);
    void TellBinaryValue(QWidget *field = nullptr);
    // Puts `text` in the status bar of the window the control stands in, where it has one; whether it
    // has.
    bool TellInStatusBar(const QString &text);
    // Takes back a text TellInStatusBar put there, when the bar still shows it.
    void ClearToldStatus();
    // Shows `text` in a tip just below `field`, else the open editor (the grid where none is open).
    void TipBelowCell(const QString &text, QWidget *field = nullptr);
    // Says at the marked row what a second delete and Esc do.
    void TellDeleteMark();
    // Whether the current record's row is selected whole, as its selector's click selects it.
    bool RecordSelectedWhole();
    void SizeNewColumnsFromContent();
    // A column the control sized grows to the text of grid row `row` when it does not fit.
    void FollowShownWidths(int row);
    // The pixel width a column takes for `needed` pixels of text, within the grid's bounds.
    struct ContentWidths
    {
        int padding = 0, narrowest = 0, widest = 0;
        int of(int needed) const { return std::clamp(needed + padding, narrowest, widest); }
    };
    ContentWidths ContentWidthsOf(const QFontMetrics &metrics) const;
    // The scroll that moves the form view's record by a key's row move.
    RowsWindow::KeyMove FormViewMove(int32_t lngRowMove, bool toLast);
    int32_t ColumnMoveTarget(int32_t intColMove, int32_t &lngRowMove, bool &fWrap) const;
    bool PositionBoxOpen() const;
    void ShowListPopup();
    void ShowZoomBox();
    void OpenListPopup(Column *col);
    void OpenZoomBox(const Variant &value);
    void CloseListPopup();
    void CloseZoomBox();
    // views and form view
    void ShowGridView();
    void ShowFormView();
    void LayoutFormView();
    void RegisterFieldControl(Extender *control);
    // recordset events
    void onFetchProgress(int Progress, int MaxProgress, int *adStatus, ado::Recordset *pRecordset);
    void onFetchComplete(ado::Error *pError, int *adStatus, ado::Recordset *pRecordset);
    void onWillMove(int adReason, int *adStatus, ado::Recordset *pRecordset);
    void onMoveComplete(int adReason, ado::Error *pError, int *adStatus, ado::Recordset *pRecordset);
    void onToolbarClick(ToolbarButton *button);
    void onScrollerChange();
    void firstPaint();
    double now() const;

    // ---- grid and views ----
    void initGridAndViews();
    // layout
    bool HostMaximized() const;
    bool GripShown();
    void FitFormArea(int width, int height);
    void ArrangeFormView(int width, int height);
    void onHscChange(int value);
    double cellGeometry(const std::function<double()> &read);
    // painting
    QWidget *makeDeleteMark();
    // views
    void pressViewButton(int view);
    // The "Refresh" button: a requery, or while records arrive the end of their fetch.
    void RefreshOrCancel(ToolbarButton *button);
    // Stops the control's long work that waits (the stop button, Esc): the open of a requery's new
    // recordset, or the work on the bound recordset; a beep where nothing can be stopped.
    void StopLongWork();
    void setContainedControlsVisible(bool visible);
    // The host's controls placed in this control, less the cell editor, which belongs to the grid.
    QList<Extender *> FieldControlsInside() const;
    // the record scroller
    void initScroller();
    void setScrollerQuietly(int32_t value);
    void onScrollerScroll();
    void onScrollerGotFocus();
    // False when the field controls' values could not be taken: the record stays.
    bool scrollFormView(int32_t value);
    // Whether the record about to be left holds changes. False when that cannot be told while it is
    // being edited: the user has been shown why, and the record is neither saved nor dropped.
    bool ReadDirtyBeforeLeaving(bool &dirty);
    void ShowPositionBox();
    // True moves the scroller to the typed position; the box closes in any case.
    void ClosePositionBox(bool fApply);
    // The box's parent: the control, or the window of an installed adapter that is a window here.
    QWidget *PositionBoxParent() const;
    // The toolbar's dialogs, made on first use and kept.
    void ShowFilterDialog(ToolbarButton *button);
    void ShowFindDialog();
    // the grid's events
    void onGridEnterCell();
    void onGridLeaveCell();
    void onGridSelChange();
    // Click and space step an editable check-box cell (CellEditSession::CheckCellEditable).
    void StepCheckBoxValue();

    // ---- inner controls ----
    Toolbar *tbr1 = nullptr;
    ImageList *ImlTool = nullptr;
    ImageList *ImlToolC = nullptr;
    ImageList *iml1 = nullptr;
    ImageList *ImlCheck = nullptr;
    FlexGrid *fgd1 = nullptr;
    ::vsc *m_vsc = nullptr;
    tbt *cmdRsMark = nullptr;
    tbt *cmdEtc = nullptr;
    tbt *cmdButton = nullptr;
    tbt *cmdZoom = nullptr;
    tbt *tbtGrip = nullptr;
    QLineEdit *txtDesignTime = nullptr;
    QWidget *picMain = nullptr;
    QWidget *picForm = nullptr;
    QWidget *pic1 = nullptr;
    QScrollBar *hsc = nullptr;
    QLabel *lblTip = nullptr;

    // ---- record source, binding and navigation ----
    QString m_strRecordSource;
    QString m_strSqlSelect, m_strSqlFrom, m_strSqlWhere, m_strSqlOrderBy;
    QString m_strFilter, m_strOrderBy;
    QString m_strDataMember;
    Variant m_objDataSource = Variant::nothing();
    std::shared_ptr<ado::Connection> m_cnnConnection;
    std::shared_ptr<ado::Recordset> m_mrec;
    std::shared_ptr<ado::Recordset> m_recPaint;
    // The engine's refusal to give a row painted, and whether it was told.
    std::optional<ComError> m_unreadRow;
    bool m_unreadRowTold = false;
    std::shared_ptr<::Columns> m_mColumns;
    int m_intDesignColumns = 0;
    bool m_fDisplayAll = false;
    // A move of the bound recordset the control did not start took the open cell edit of the record it
    // left; the grid's row and the editor follow the record moved to (tbvRecordsetEvents.cpp).
    bool m_fEditorFollowsMove = false;
    bool m_fPainted = false;
    bool m_fFormLaidOut = false;
    int32_t m_lngUpdatability = 7;
    QPointer<QObject> m_objDataAdapter;
    QPointer<QObject> m_objConnectionAdapter;
    std::shared_ptr<QObject> m_dataAdapterRef, m_connectionAdapterRef;
    bool m_fDataSourceApplied = false;
    double m_sngNextFetchTick = 0;
    std::function<double()> m_clock;

    // ---- grid ----
    bool m_fGridMovedByCode = false;
    bool m_fSettingScroller = false;
    bool m_fGridReady = false;
    bool m_fSettingGridCell = false;

    // ---- values and editing ----
    QPointer<Column> m_activeColumn;
    int16_t m_intActiveCol = 1;

    // ---- the bound recordset's count and the current record's flags ----
    RecordState m_record;

    // ---- the grid's window of rows ----
    RowsWindow m_rows;

    // ---- the cell edit: its editor, popups and flags ----
    CellEditSession m_cellEdit;

    // ---- sizes, anchoring, the grip and the fitting of the grid's lines ----
    ControlLayout m_layout;

    // ---- views and sizes ----
    int m_intStartView = GridView;
    int m_intViewsAllowed = Both;
    int m_lngFormLayout = 0;
    bool m_fShown = false;
    int m_lngAllowCellResizing = 1;
    std::vector<QPointer<Extender>> m_colFormControls;

    // ---- focus and the first paint ----
    bool m_fFocus = false;
    QPointer<QObject> m_activeControlOnEntry;
    bool m_fPaintGuard = false;
    bool m_fStartupDone = false;
    bool m_fStartViewApplied = false;
    bool m_fFirstPaintQueued = false;
    bool m_fTerminated = false;

    // ---- grid and views ----
    bool m_fBetweenCells = false;
    // A cell is being entered (onGridEnterCell), also while a box it shows waits.
    bool m_fEnteringCell = false;
    bool m_fSelChanging = false;
    // Set while the control reads the current cell's place or scrolls the grid itself: the grid's scroll
    // handling, which closes and reopens the cell edit, stays out of it.
    bool m_fGridEventsOff = false;
    QWidget *m_deleteMark = nullptr;
    // Wheel movement short of a whole notch, kept for the next event.
    int m_wheelRemainder = 0;
    // Columns made for the source's fields since the bind, sized from their content at the next fill.
    std::vector<QPointer<Column>> m_columnsToSize;
    // Columns the control sized from their content, with the width it gave each: they grow to the
    // values shown later as the user scrolls, until the user or the host gives one a width of its own.
    std::vector<std::pair<QPointer<Column>, int32_t>> m_widthsFollowed;
    QPointer<frmVscPos> m_mfrmVscPos;
    QPointer<frmFind> m_frmFind;
    QPointer<frmFilterOrder> m_frmFilterOrder;
    // The status bar that shows why typed keys were refused, and the text put there.
    QPointer<StatusBar> m_statusTold;
    QString m_statusToldText;
    // The position box is open for typing: set when the scroller's focus opens it, cleared when it closes.
    bool m_fPosBoxOpen = false;
    // The scroller's change comes from the user's move of its bar or the wheel, not from the control.
    bool m_fUserScroll = false;
    bool m_fPagesFlag = false;

    // ---- long work (LongWork.h) ----
    LongWork *m_longWork = nullptr;
    // The recordset a requery opens, while its open waits: the Refresh button stops it.
    std::shared_ptr<ado::Recordset> m_opening;
    bool m_openingStopped = false;
    // The requery's open was stopped by the user: the recordset before is bound again, as it was.
    void KeepRecordsetBefore(const std::shared_ptr<ado::Recordset> &before);
    // A move that shows the records up to `needed` (a position of the bound recordset) while the engine
    // still sorts the records past those counted aside: it would wait for the sort with the window held.
    bool MoveWaitsForSort(int64_t needed);
    // The records a move in grid or form view shows from `position` on, with the pages the count is
    // kept ahead of the rows painted (MovePaintCloneNext).
    int64_t RecordsShownFrom(int64_t position);
    // The wait for that sort, as the control's long work (asked for as a request when none runs): the
    // program answers meanwhile, the control shows it works, the records arrive as the sort gives
    // them. False when the user stopped it (Esc, the stop button): the fetch ends with the records
    // counted so far and the move is not made. `everyKey` (the move to the last record): then every key
    // is read too, by the painting clone walking to the end with the event loop turning between the
    // fetch's steps, where the end read apart from them would sort the whole order again, the window held.
    bool AwaitSortedKeys(bool everyKey = false);
    // A wait of AwaitSortedKeys runs, and whether the user stopped it.
    bool m_awaitingKeys = false;
    bool m_keysWaitStopped = false;
};
