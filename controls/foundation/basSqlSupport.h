#pragma once
// Search and filter conditions of the form "[field] operator literal", newest condition first.

#include "Variant.h"

#include <QString>

namespace basSqlSupport {

// The condition on `field` joined in front of `existing` with `joiner` (" AND " for "AND"). A value
// that has no SQL literal leaves `existing` as it was and the failure in Err.
QString AppendCondition(const QString &field, const QString &op, const Variant &value, const QString &joiner,
                        const QString &existing);
QString AppendEquals(const QString &field, const Variant &value, const QString &existing);
// The name as a bracketed identifier with its closing brackets doubled. A name that already is one
// (callers pass "[Order Details]") comes back unchanged.
QString BracketName(const QString &name);
// a becomes a + joiner + b, or whichever of the two is not empty.
void AppendJoined(QString &a, const QString &joiner, const QString &b);

} // namespace basSqlSupport
