#pragma once
// ADO helpers of the control library: field types as variant types, record search in the table
// control's four directions, and whether a connection holds errors.

#include <QString>

#include <cstdint>
#include <memory>

namespace ado {
class Connection;
class Field;
class Recordset;
} // namespace ado

namespace basAdoSupport {

// Directions of RecordsetFind.
constexpr int findFirst = 0;
constexpr int findPrevious = 1;
constexpr int findNext = 2;
constexpr int findLast = 3;

// The variant type a field of the ADO type holds; 12 (Variant) for types without a fixed one.
int32_t AdoTypeToVarType(int32_t adoType);
// The variant type the field's values are held in, and whether it takes Null: what every editor and
// the table control read of a field's type, in this one place.
int32_t FieldVarType(const ado::Field &field);
bool FieldTakesNull(const ado::Field &field);
// The variant type a person's entry into the field is read as: the text as typed for a text column and
// for a column that keeps any kind of value (the data layer makes a number of a plain number there),
// the field's own type otherwise.
int32_t FieldEntryVarType(const ado::Field &field);
// Finds the record matching `criteria` in `direction`; true with it current. When none matches the
// record that was current stays current. A failing ADO call gives false and stays in Err, the
// position then being wherever the call left it.
bool RecordsetFind(ado::Recordset &rec, const QString &criteria, int32_t direction);
// True when the connection is set and its Errors holds at least one error.
bool HasConnectionErrors(const std::shared_ptr<ado::Connection> &connection);

} // namespace basAdoSupport
