/*
 * Gives the enumerations a fixed int base and no scope, so their members convert to int by
 * themselves and need no enum name in front. Some enums are exclusive choices, others are single
 * bits meant to be joined with |, and such a join yields an int, not the enum type. The constants
 * in the nested namespace err fall into two ranges: small positive numbers, and HRESULTs, which
 * have the top bit set and are therefore negative as int.
 */
#pragma once
// The data layer's enumerations with the numbers that callers, stored settings and the viewer rely on.

#include <cstdint>

namespace ado {

// Unspecified is -1 because 0 is a real choice: a zeroed variable means forward-only.
enum CursorTypeEnum : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

// No member is 0, so a zeroed variable is not a valid lock type.
enum LockTypeEnum : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : int {
    adUseNone = 1,
    adUseServer = 2,
    adUseClient = 3,
};

// Closed is the absence of bits and the others are bits that may be joined: open while still
// fetching is 1 | 8 = 9. Test for open with & rather than ==.
enum ObjectStateEnum : int {
    adStateClosed = 0,
    adStateOpen = 1,
    adStateConnecting = 2,
    adStateExecuting = 4,
    adStateFetching = 8,
};

// Two members are joins of others: ReadWrite is 1 | 2 = 3 and ShareExclusive is 4 | 8 = 12.
// Testing a single deny bit therefore also succeeds for an exclusive mode.
enum ConnectModeEnum : int {
    adModeUnknown = 0,
    adModeRead = 1,
    adModeWrite = 2,
    adModeReadWrite = 3,
    adModeShareDenyRead = 4,
    adModeShareDenyWrite = 8,
    adModeShareExclusive = 12,
    adModeShareDenyNone = 16,
};

// Three numbers carry two names each (256, 4096 and 1048576). A switch can list only one name of
// each pair, since the second would be a duplicate case label.
enum IsolationLevelEnum : int {
    adXactUnspecified = -1,
    adXactChaos = 16,
    adXactReadUncommitted = 256,
    adXactBrowse = 256,
    adXactCursorStability = 4096,
    adXactReadCommitted = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
    adXactIsolated = 1048576,
};

enum XactAttributeEnum : int {
    adXactCommitRetaining = 131072,
    adXactAbortRetaining = 262144,
};

// Apart from -1, these bits do not overlap those of ExecuteOptionEnum, so one int can carry both:
// adCmdText | adAsyncFetch is 0x21.
enum CommandTypeEnum : int {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adCmdFile = 256,
    adCmdTableDirect = 512,
};

// The unspecified value -1 has all bits set and would pass every & test, so it has to be turned
// into 0 first, as Command::Execute does.
enum ExecuteOptionEnum : int {
    adOptionUnspecified = -1,
    adAsyncExecute = 0x10,
    adAsyncFetch = 0x20,
    adAsyncFetchNonBlocking = 0x40,
    adExecuteNoRecords = 0x80,
};

enum EditModeEnum : int {
    adEditNone = 0,
    adEditInProgress = 1,
    adEditAdd = 2,
    adEditDelete = 4,
};

// adRecOK is 0 and can only be tested with ==; an unmodified record has a bit of its own.
enum RecordStatusEnum : int {
    adRecOK = 0,
    adRecNew = 0x1,
    adRecModified = 0x2,
    adRecDeleted = 0x4,
    adRecUnmodified = 0x8,
};

// Negative, so that they cannot be mistaken for a real record position, which counts from 1.
enum PositionEnum : int {
    adPosUnknown = -1,
    adPosBOF = -2,
    adPosEOF = -3,
};

enum BookmarkEnum : int {
    adBookmarkCurrent = 0,
    adBookmarkFirst = 1,
    adBookmarkLast = 2,
};

enum SearchDirectionEnum : int {
    adSearchForward = 1,
    adSearchBackward = -1,
};

// adAddNew, adDelete and adUpdate share the bit 0x1000000 besides their own. A plain `flags &
// adDelete` is thus non-zero when only adAddNew is set; compare `(flags & x) == x` instead.
enum CursorOptionEnum : int {
    adHoldRecords = 0x100,
    adMovePrevious = 0x200,
    adAddNew = 0x1000400,
    adDelete = 0x1000800,
    adUpdate = 0x1008000,
    adBookmark = 0x2000,
    adApproxPosition = 0x4000,
    adUpdateBatch = 0x10000,
    adResync = 0x20000,
    adNotify = 0x40000,
    adFind = 0x80000,
    adSeek = 0x400000,
    adIndex = 0x800000,
};

enum AffectEnum : int {
    adAffectCurrent = 1,
    adAffectGroup = 2,
    adAffectAll = 3,
    adAffectAllChapters = 4,
};

enum ResyncEnum : int {
    adResyncUnderlyingValues = 1,
    adResyncAllValues = 2,
};

// Shifted by one against the usual -1, 0, 1 of a comparison: equal is 1 here, and 0 means less.
enum CompareEnum : int {
    adCompareLessThan = 0,
    adCompareEqual = 1,
    adCompareGreaterThan = 2,
    adCompareNotEqual = 3,
    adCompareNotComparable = 4,
};

// The values skip 4, so a range check from 0 to 5 would let an undefined group through.
enum FilterGroupEnum : int {
    adFilterNone = 0,
    adFilterPendingRecords = 1,
    adFilterAffectedRecords = 2,
    adFilterFetchedRecords = 3,
    adFilterConflictingRecords = 5,
};

enum EventStatusEnum : int {
    adStatusOK = 1,
    adStatusErrorsOccurred = 2,
    adStatusCantDeny = 3,
    adStatusCancel = 4,
    adStatusUnwantedEvent = 5,
};

enum EventReasonEnum : int {
    adRsnAddNew = 1,
    adRsnDelete = 2,
    adRsnUpdate = 3,
    adRsnUndoUpdate = 4,
    adRsnUndoAddNew = 5,
    adRsnUndoDelete = 6,
    adRsnRequery = 7,
    adRsnResynch = 8,
    adRsnClose = 9,
    adRsnMove = 10,
    adRsnFirstChange = 11,
    adRsnMoveFirst = 12,
    adRsnMoveNext = 13,
    adRsnMovePrevious = 14,
    adRsnMoveLast = 15,
};

// The numbers up to 21 are those of the Automation VARIANT types, so they cannot be renumbered to
// close the gap at 15.
enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

// The bits 0x2 to 0x100 have the same numbers and order as the DBCOLUMNFLAGS values below, so the
// two sets must stay in step.
enum FieldAttributeEnum : int {
    adFldUnspecified = -1,
    adFldMayDefer = 0x2,
    adFldUpdatable = 0x4,
    adFldUnknownUpdatable = 0x8,
    adFldFixed = 0x10,
    adFldIsNullable = 0x20,
    adFldMayBeNull = 0x40,
    adFldLong = 0x80,
    adFldRowID = 0x100,
    adFldRowVersion = 0x200,
    adFldCacheDeferred = 0x1000,
    adFldIsChapter = 0x2000,
    adFldNegativeScale = 0x4000,
    adFldKeyColumn = 0x8000,
    adFldIsRowURL = 0x10000,
    adFldIsDefaultStream = 0x20000,
    adFldIsCollection = 0x40000,
};

// InputOutput is Input | Output, 1 | 2 = 3. Command::CreateParameter checks a direction as the
// unbroken range 0 to 4, so a new member must not leave a gap.
enum ParameterDirectionEnum : int {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

// Bits to be joined: optional, readable and writable is 2 | 512 | 1024 = 1538. Property::setValue
// refuses a value when the adPropWrite bit is absent.
enum PropertyAttributesEnum : int {
    adPropNotSupported = 0,
    adPropRequired = 1,
    adPropOptional = 2,
    adPropRead = 512,
    adPropWrite = 1024,
};

// Driver::lacksSchema puts this number into its message when a driver does not offer the rowset.
enum SchemaEnum : int {
    adSchemaProviderSpecific = -1,
    adSchemaAsserts = 0,
    adSchemaCatalogs = 1,
    adSchemaCharacterSets = 2,
    adSchemaCollations = 3,
    adSchemaColumns = 4,
    adSchemaCheckConstraints = 5,
    adSchemaConstraintColumnUsage = 6,
    adSchemaConstraintTableUsage = 7,
    adSchemaKeyColumnUsage = 8,
    adSchemaReferentialConstraints = 9,
    adSchemaTableConstraints = 10,
    adSchemaColumnsDomainUsage = 11,
    adSchemaIndexes = 12,
    adSchemaColumnPrivileges = 13,
    adSchemaTablePrivileges = 14,
    adSchemaUsagePrivileges = 15,
    adSchemaProcedures = 16,
    adSchemaSchemata = 17,
    adSchemaSQLLanguages = 18,
    adSchemaStatistics = 19,
    adSchemaTables = 20,
    adSchemaTranslations = 21,
    adSchemaProviderTypes = 22,
    adSchemaViews = 23,
    adSchemaViewColumnUsage = 24,
    adSchemaViewTableUsage = 25,
    adSchemaProcedureParameters = 26,
    adSchemaForeignKeys = 27,
    adSchemaPrimaryKeys = 28,
    adSchemaProcedureColumns = 29,
    adSchemaDBInfoKeywords = 30,
    adSchemaDBInfoLiterals = 31,
};

// OLE DB column flags of the columns schema rowset (COLUMN_FLAGS).
enum ColumnFlags : int {
    // The one flag here without a counterpart in FieldAttributeEnum.
    DBCOLUMNFLAGS_ISBOOKMARK = 0x1,
    DBCOLUMNFLAGS_MAYDEFER = 0x2,
    DBCOLUMNFLAGS_WRITE = 0x4,
    DBCOLUMNFLAGS_WRITEUNKNOWN = 0x8,
    DBCOLUMNFLAGS_ISFIXEDLENGTH = 0x10,
    DBCOLUMNFLAGS_ISNULLABLE = 0x20,
    DBCOLUMNFLAGS_MAYBENULL = 0x40,
    DBCOLUMNFLAGS_ISLONG = 0x80,
    DBCOLUMNFLAGS_ISROWID = 0x100,
};

// Error numbers as the callers see them in Err.Number.
namespace err {
constexpr int ProviderNotFound = 3706;
constexpr int BoundToCommand = 3707;
constexpr int InvalidArgument = 3001;
constexpr int NoCurrentRecord = 3021; // "Either BOF or EOF is True, or the current record has been deleted."
constexpr int NotAllowedInContext = 3219;
constexpr int FeatureNotAvailable = 3251;
constexpr int ItemNotFound = 3265;
constexpr int ObjectInCollection = 3367;
constexpr int ObjectNotInCollection = 3420;
constexpr int ObjectOpen = 3705;
constexpr int ObjectClosed = 3704;
constexpr int InvalidConnection = 3709;
constexpr int OperationCancelled = 3712;
constexpr int StillExecuting = 3711; // a call on a recordset while a long operation of it goes on
constexpr int DataConversion = 3421;
constexpr int IllegalOperation = 3220;
// The same number as NoCurrentRecord, so a switch can name only one of the two.
constexpr int NoCurrentRecordNew = 3021;
// Provider errors carry their HRESULT.
constexpr int ProviderGeneric = int(0x80004005u);
// The literal is too large for int, hence the u suffix and the cast, which keeps the bits:
// 0x80040E14 becomes -2147217900.
constexpr int ProviderSyntax = int(0x80040E14u);
constexpr int ProviderNoSuchTable = int(0x80040E37u);
constexpr int ProviderNoSuchColumn = int(0x80040E4Cu);
constexpr int ProviderUpdateConflict = int(0x80040E38u);
constexpr int ProviderReadOnly = int(0x80040E09u); // permission denied / not updatable
constexpr int ProviderAlreadyExists = int(0x80040E3Fu);
constexpr int ProviderNotInCollection = int(0x80040E11u);
constexpr int ProviderSchemaNotSupported = int(0x80040E53u);
constexpr int ProviderIntegrity = int(0x80040E2Fu);
constexpr int ProviderDeletedRow = int(0x80040E23u);
constexpr int ProviderCancelled = int(0x80040E4Eu);
constexpr int ProviderTimeout = int(0x80040E31u);

} // namespace err

} // namespace ado
