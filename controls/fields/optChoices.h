#pragma once
// The option group's choices apart from its window: captions shown without their access-key marks,
// completing typed text from the choices, the per-choice tips a tool tip can carry, and the option
// lists a text field's data format offers ("Options(...)" or the stored list).

#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace OptionChoices {

// "&&" shows as "&"; any other "&" marks the access key and is dropped.
QString StripAccelerators(const QString &caption);
// The first choice whose display text begins with `typed`, case ignored; -1 when none does.
int32_t CompletionIndex(const QStringList &displayTexts, const QString &typed);

// A tool tip "general text (key: tip; key: tip)": the general text and the entries in order, read up
// to the first entry without ": " (then `complete` is false). Nothing when the text has no such part.
struct ItemToolTips
{
    QString general;
    QList<QPair<QString, QString>> entries;
    bool complete = true;
};
bool SplitItemToolTips(const QString &toolTip, ItemToolTips &out);

// The choices a data format offers. A format of type custom whose Format begins with "Options" (as
// written) is a list: "Options(" caption, value, ... ")" as Basic literals; "Options(" with a single
// quoted text whose first character separates the choices (free typing allowed); or "Options" alone
// with the list in TrueValue in the saved form of arrays.
struct OptionList
{
    bool isList = false;
    std::vector<Variant> captions;
    std::vector<Variant> values;
    bool freeEditable = false;
};
bool IsOptionFormat(int32_t type, const QString &format);
OptionList ParseOptionList(int32_t type, const QString &format, const Variant &trueValue);
// The items between "Options(" and the last ")", split at commas outside double quotes; quotes and
// spaces kept.
QStringList SplitOptionItems(const QString &items);

} // namespace OptionChoices
