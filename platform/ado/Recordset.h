#pragma once
// Rows of a table, a query or a schema, with a current record, bookmarks, edits and events.
//
// Cursors: a keyset cursor (the keys of the rows are fetched, a row's values are read when it is looked
// at, through a bounded cache) for a SELECT over one base table with a key; a client cursor (the rows
// themselves are kept) for every other source, for adUseClient and adOpenStatic, and for fabricated
// recordsets. With adAsyncFetch, Open returns after the first chunk and the rest arrives on the thread's
// event loop with FetchProgress and then FetchComplete.
//
// The end-of-file test is EOF_() because EOF is a macro of the C library.

#include "AdoEnums.h"
#include "ComError.h"
#include "Error.h"
#include "Fields.h"
#include "Property.h"
#include "Variant.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ado {

class Command;
class Connection;
class Criteria;
class LongOperation;
class RowStore;
struct CursorData;
struct RowRef;
struct TableFacts;

class Recordset : public QObject, public std::enable_shared_from_this<Recordset>
{
    Q_OBJECT
    // Read by name, for hosts that bind late and for the object viewer.
    Q_PROPERTY(QString Source READ Source)
    Q_PROPERTY(Variant ActiveConnection READ activeConnectionValue)
    Q_PROPERTY(Variant ActiveCommand READ activeCommandValue)
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(int CursorType READ CursorType)
    Q_PROPERTY(int LockType READ LockType)
    Q_PROPERTY(int CursorLocation READ CursorLocation)
    Q_PROPERTY(int CacheSize READ CacheSize)
    Q_PROPERTY(int MaxRecords READ MaxRecords)
    Q_PROPERTY(int PageSize READ PageSize)
    Q_PROPERTY(int PageCount READ PageCount)
    Q_PROPERTY(int AbsolutePage READ AbsolutePage)
    Q_PROPERTY(int AbsolutePosition READ AbsolutePosition)
    Q_PROPERTY(int RecordCount READ RecordCount)
    Q_PROPERTY(int Status READ Status)
    Q_PROPERTY(int EditMode READ EditMode)
    Q_PROPERTY(Variant Bookmark READ Bookmark)
    Q_PROPERTY(bool BOF READ BOF)
    Q_PROPERTY(bool EOF READ EOF_)
    Q_PROPERTY(Variant Filter READ Filter)
    Q_PROPERTY(QString Sort READ Sort)
public:
    Recordset();
    ~Recordset() override;

    // source: a SELECT or other row-returning statement, a table name, or a Command object.
    void Open(const Variant &source = Variant::missing(), std::shared_ptr<Connection> connection = {},
              int cursorType = adOpenUnspecified, int lockType = adLockUnspecified,
              int options = adOptionUnspecified);
    void Close();
    void Requery(int options = adOptionUnspecified);
    // Stops an asynchronous fetch; FetchComplete then reports adStatusCancel. During a long operation that
    // lets the event loop run (a fetch of every row, Sort, Filter, Find), stops that: the fetch keeps the
    // rows it has, Sort, Filter and Find raise 3712 and leave the recordset as it was. During an Open
    // whose wait lets the event loop run (the engine sorting the keys of a large table), stops the
    // engine's statement: Open raises 3712 and the recordset stays closed.
    void Cancel();

    int State() const;
    QString Source() const { return m_source; }
    void setSource(const QString &source);
    std::shared_ptr<Connection> ActiveConnection() const { return m_connection; }
    void setActiveConnection(std::shared_ptr<Connection> connection);
    std::shared_ptr<Command> ActiveCommand() const { return m_command; }
    Variant activeConnectionValue() const;
    Variant activeCommandValue() const;
    int CursorType() const { return m_cursorType; }
    void setCursorType(int type);
    int LockType() const { return m_lockType; }
    void setLockType(int type);
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location);
    int CacheSize() const { return m_cacheSize; }
    void setCacheSize(int size);
    // Offers what the open of `before` learnt of its base table (its key) to the next Open of this
    // recordset, which takes it instead of asking the engine again where it still holds: the same
    // connection, no statement run on it since that may have changed a table's structure
    // (Driver::structureChanges), the same base table, and no column of that table in the new statement
    // that the earlier one did not show (another connection renamed or added it). A table window's new
    // order or filter reads its table so once; Requery asks the engine again.
    void reuseTableFactsOf(const Recordset &before);
    // Whether the last Open took its base table's facts from the recordset before.
    bool reusedTableFacts() const { return m_reusedTableFacts; }

    bool BOF() const;
    bool EOF_() const;
    // A bookmark is stable for the life of the cursor and valid in its clones.
    Variant Bookmark() const;
    void setBookmark(const Variant &bookmark);
    int CompareBookmarks(const Variant &a, const Variant &b) const;
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);
    int RecordCount() const;
    // Whether the records past those counted so far wait for the engine: the whole statement of an
    // order sorts aside after the first screen's keys, or is still to begin. A move past them would
    // wait for it; a window that must answer meanwhile waits for this to turn false instead.
    bool keysAwaitEngine() const;
    int EditMode() const { return m_editMode; }
    // The current record's RecordStatusEnum: new, modified, deleted or unmodified.
    int Status() const;
    // Pages of PageSize records (10 unless set), numbered from 1.
    int PageSize() const { return m_pageSize; }
    void setPageSize(int size); // 3001 below 1
    int PageCount() const;      // -1 while the count is unknown
    // The current record's page; adPosBOF, adPosEOF or adPosUnknown without one.
    int AbsolutePage() const;
    void setAbsolutePage(int page); // moves to the page's first record
    // The rows a recordset reads are never limited.
    int MaxRecords() const { return 0; }

    // A criteria text ("Name = 'x' AND Id > 3"), an array of bookmarks, or a FilterGroupEnum value.
    Variant Filter() const { return m_filter; }
    void setFilter(const Variant &filter);
    // "Field [ASC|DESC], ..."; empty for the cursor's own order.
    QString Sort() const { return m_sort; }
    void setSort(const QString &sort);
    // One comparison "field operator value"; leaves the record found current, or EOF (forward) / BOF.
    void Find(const QString &criteria, int skipRecords = 0, int searchDirection = adSearchForward,
              const Variant &start = Variant::missing());

    void Move(int numRecords, const Variant &start = Variant::missing());
    // Also called by name, by hosts that bind late.
    Q_INVOKABLE void MoveFirst();
    Q_INVOKABLE void MoveLast();
    Q_INVOKABLE void MoveNext();
    Q_INVOKABLE void MovePrevious();

    std::shared_ptr<Recordset> Clone(int lockType = adLockUnspecified);
    bool Supports(int cursorOptions) const;

    void AddNew(const Variant &fieldList = Variant::missing(), const Variant &values = Variant::missing());
    void Update(const Variant &fieldList = Variant::missing(), const Variant &values = Variant::missing());
    void CancelUpdate();
    void Delete(int affectRecords = adAffectCurrent);
    void Resync(int affectRecords = adAffectAll, int resyncValues = adResyncAllValues);

    ado::Fields &Fields() { return m_fields; }
    ado::Properties &Properties() { return m_properties; }

    // For Field.
    Variant fieldValue(int index) const;
    Variant fieldOriginalValue(int index) const;
    Variant fieldUnderlyingValue(int index) const;
    void setFieldValue(int index, const Variant &value);
    void appendFabricatedField(const ColumnInfo &info, int attributes);

signals:
    void FetchProgress(int Progress, int MaxProgress, int *adStatus, ado::Recordset *pRecordset);
    void FetchComplete(ado::Error *pError, int *adStatus, ado::Recordset *pRecordset);
    void WillMove(int adReason, int *adStatus, ado::Recordset *pRecordset);
    void MoveComplete(int adReason, ado::Error *pError, int *adStatus, ado::Recordset *pRecordset);
    void WillChangeField(int cFields, const QStringList &Fields, int *adStatus, ado::Recordset *pRecordset);
    void FieldChangeComplete(int cFields, const QStringList &Fields, ado::Error *pError, int *adStatus,
                             ado::Recordset *pRecordset);
    void WillChangeRecord(int adReason, int cRecords, int *adStatus, ado::Recordset *pRecordset);
    void RecordChangeComplete(int adReason, int cRecords, ado::Error *pError, int *adStatus,
                              ado::Recordset *pRecordset);
    void WillChangeRecordset(int adReason, int *adStatus, ado::Recordset *pRecordset);
    void RecordsetChangeComplete(int adReason, ado::Error *pError, int *adStatus, ado::Recordset *pRecordset);
    void EndOfRecordset(bool *fMoreData, int *adStatus, ado::Recordset *pRecordset);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    friend class Connection;
    // Order of the rows this recordset shows: positions to row numbers of the shared cursor data.
    int64_t count() const;
    uint32_t rowAt(int64_t position) const;
    std::optional<int64_t> positionOf(uint32_t row) const;
    bool ensureRows(int64_t positions) const; // fetches until that many exist; false if fewer exist
    void fetchAll() const;
    void stopFetch() const;
    // Raises 3711 while a long operation of the rows goes on (LongOperation).
    void requireIdle() const;
    void scheduleFetch();
    void fetchStep();
    void finishFetch(int status, const ComError *error);

    void requireOpen() const;
    void requireCurrent() const;
    void requireUpdatable(int option) const;
    void moveTo(int64_t position, int reason, bool forwardHint = true);
    bool willChangeRecord(int reason, int count);
    void recordChanged(int reason, int count, const ComError *error);
    void openCursor(const QString &sql, int options);
    void buildFields();
    void buildProperties();
    void rebuildView();
    // Filter and Sort of a keyset in one statement of its engine; false where the rows are compared here.
    bool engineView(LongOperation &op, const Criteria *criteria, const std::vector<int> &sortFields,
                    const std::vector<bool> &descending, std::vector<uint32_t> &view);
    void clearEdit();
    // Saves the edit through the statements the driver writes, and keeps the cursor's rows up with it.
    void writeEdit();
    void insertRecord(const std::vector<int> &changed);
    // The new row's key where the INSERT gave none back.
    std::vector<Variant> insertedKey(const std::vector<int> &changed) const;
    void updateRecord(std::vector<int> changed);
    RowRef currentRow() const;
    std::vector<Variant> readUnderlying(uint32_t row) const;
    void setFromFabricated();
    void typeUndeclaredColumns();
    // A read-only static recordset over rows the data layer made (schema rowsets).
    void openRows(std::vector<ColumnInfo> columns, RowStore rows, std::shared_ptr<Connection> connection);
    void resetState();

    std::shared_ptr<CursorData> m_data;
    // What this recordset's open learnt of its base table, and what reuseTableFactsOf offered the next.
    std::shared_ptr<const TableFacts> m_tableFacts;
    std::shared_ptr<const TableFacts> m_offeredFacts;
    bool m_reusedTableFacts = false;
    std::shared_ptr<Connection> m_connection;
    std::shared_ptr<Command> m_command;
    QString m_source;
    int m_cursorType = adOpenForwardOnly;
    int m_lockType = adLockReadOnly;
    int m_cursorLocation = adUseServer;
    int m_cacheSize = 1;
    int m_pageSize = 10;
    int m_options = adOptionUnspecified;
    bool m_open = false;
    // An Open goes on (its wait runs the event loop), and Cancel was asked for meanwhile.
    bool m_opening = false;
    bool m_openCancelled = false;
    void stopOpenIfCancelled() const;
    bool m_readOnlyClone = false;
    bool m_isClone = false;
    bool m_fetchScheduled = false;
    int m_fetchSteps = 0; // asynchronous fetch steps since the open
    // WillMove or MoveComplete has had a receiver: a move emits them only then, since a read of every row
    // moves a million times where nothing listens.
    bool m_moveHeard = false;

    // Position in this recordset's order; BOF and EOF are positions -1 and count().
    mutable int64_t m_position = -1;
    bool m_bof = true;
    bool m_eof = true;
    mutable bool m_onDeleted = false;   // the current record was deleted; the next row holds its position
    mutable size_t m_seenDeletions = 0; // deletions of the shared rows this recordset has allowed for
    void followDeletions() const;
    std::optional<std::vector<uint32_t>> m_view; // set by Filter or Sort
    Variant m_filter = Variant(int32_t(0));
    QString m_sort;

    int m_editMode = adEditNone;
    std::vector<Variant> m_buffer;
    std::vector<bool> m_changed;
    std::vector<Variant> m_original; // the stored row as the edit found it
    // The cached row last read, valid while the cache's generation is unchanged.
    mutable const RowStore *m_lastStore = nullptr;
    mutable uint32_t m_lastIndex = 0;
    mutable uint32_t m_lastRowNumber = 0;
    mutable uint64_t m_lastGeneration = 0;
    mutable const CursorData *m_lastData = nullptr;
    // The row remembered above is row r of these rows as they are cached now.
    bool remembers(uint32_t r) const;
    uint32_t m_editRow = 0;

    ado::Fields m_fields;
    ado::Properties m_properties;
    std::vector<ColumnInfo> m_fabricated;
    std::vector<int> m_fabricatedAttributes;
};

// A person's entry typed into a column that keeps any kind of value (SQLite's column declared without a
// type): a plain number as it is written (no sign of its own but a minus or plus, no leading zero, no
// spaces) becomes that number where the number keeps every digit of it, as SQLite's numeric columns read
// such a text; any other text stays as typed ("007", "1.", " 7"). A value written to such a column
// otherwise (a copy's) is stored as it is.
Variant anyKindEntry(const QString &text);

} // namespace ado
