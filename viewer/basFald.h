#pragma once
// The viewer library's shared procedures: start-up, the kind of an object, showing an object in a window
// of its kind, error texts, property lines, the error prompt and the names of ADO's enumerations.

#include "ComError.h"
#include "Variant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ado {
class Property;
}
class ViewerForm;

namespace basFald {

// The title of the library's message boxes.
QString appTitle();
// Sets the help file beside the library; runs once, when the library is first used.
void Main();
// The library's help file ("FALD.chm" in the library's folder).
QString helpFile();

enum ViewKind {
    KindNone = 0,
    KindDataEnvironment = 1,
    KindForms = 2,
    KindConnection = 3,
    KindCommand = 4,
    KindRecordset = 5,
    KindField = 6,
};

// The kind of an object, decided by its type: a collection of forms, a data environment, then the ADO
// Recordset, Field, Command and Connection; Nothing and any other object give KindNone.
int ViewType(const Variant &obj);
// A new, hidden window for a kind; nullptr for KindNone.
ViewerForm *newViewer(int kind);
// Shows obj in the window frmV holds, replaced by a window of obj's kind where it is of another class.
void View(const Variant &obj, QPointer<ViewerForm> &frmV);
// Gives a viewer its object, draws and shows it. A window that cannot be shown says why: the user who
// asked for it is never left with nothing and no word.
void OpenViewer(ViewerForm *window, const Variant &obj);
// Closes the window in frm, if any, and puts frmNew in its place.
void ReplaceForm(QPointer<ViewerForm> &frm, ViewerForm *frmNew);

// The two messages of a view request.
void MessageNothing();
void MessageUnknownType();

// With an error pending in Err(), var1 becomes its number, ": " and its description.
void WriteError(Variant &var1);
// The value read by `read`, or the error text of its failure.
Variant readOrError(const std::function<Variant()> &read);
// A grid line for a dynamic property: name, a tab, the value as text (Null as nothing); empty when the
// value has no text (an array).
QString PrpLine(ado::Property &prp);
// Asks Abort, Retry or Ignore about the pending error; returns the answer.
int DefaultError(const QString &strName);

struct EnumName
{
    int32_t value;
    const char *name;
};
using EnumTable = std::vector<EnumName>;
// A number listed in the table becomes its name, the first listed where two names share the value; any
// other value, an error text among them, stays as it is.
void NameEnum(Variant &value, const EnumTable &table);
// ADO's DataTypeEnum without adArray.
const EnumTable &dataTypeNames();
void TypeMap(Variant &varValue);

// The library's loaded windows, and closing them all when the global object ends.
void addWindow(ViewerForm *window);
QList<ViewerForm *> windows();
void closeAll();

// The object an object variable holds; error 91 when it holds none.
template<typename T> T &need(const std::shared_ptr<T> &object)
{
    if (!object)
        raiseError(vbErr::ObjectVariableNotSet);
    return *object;
}

// The object a Variant holds as T, sharing the reference; nullptr for another kind of object.
template<typename T> std::shared_ptr<T> objectAs(const Variant &v)
{
    if (std::shared_ptr<QObject> shared = v.sharedObject()) {
        if (T *typed = qobject_cast<T *>(shared.get()))
            return std::shared_ptr<T>(shared, typed);
        return nullptr;
    }
    T *typed = qobject_cast<T *>(v.object());
    if (!typed)
        return nullptr;
    // An object the data layer handed out is owned by shared pointers; join them.
    try {
        return std::static_pointer_cast<T>(typed->shared_from_this());
    } catch (const std::bad_weak_ptr &) {
        return nullptr;
    }
}

} // namespace basFald
