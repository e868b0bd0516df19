#pragma once
// Calling members by name, for hosts and code that bind late: a member is a Q_INVOKABLE method or a
// Q_PROPERTY of a QObject, taking and returning Variants (or types QVariant converts).

#include "Variant.h"

#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <vector>

// Calls the method `name` (matched without case, as late binding does) with `args`; error 438 when the
// object has no such method for that many arguments, 91 for Nothing.
Variant invoke(QObject *object, const QString &name, const std::vector<Variant> &args = {});
// Reads and writes a property by name; error 438 when there is none.
Variant getProperty(QObject *object, const QString &name);
void setProperty(QObject *object, const QString &name, const Variant &value);

// Between Qt's and the automation value types, for properties declared with Qt types.
QVariant toQVariant(const Variant &v);
Variant fromQVariant(const QVariant &v);
