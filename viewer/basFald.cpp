/*
 * Takes an object from a view request to a window on screen: the object is classified by its type,
 * the window the caller holds is kept or replaced, and the object is handed over, drawn and shown.
 * The text helpers turn property values, failed reads and enumeration numbers into what the
 * windows display. They work through the pending error in Err(), so a step that reports a failure
 * must run before the step that clears it. The loaded windows are kept in a list per thread, which
 * the closing code walks at the end.
 */
#include "basFald.h"

#include "CatalogViewers.h"
#include "ComError.h"
#include "ComServer.h"
#include "Command.h"
#include "Connection.h"
#include "ConnectionViewers.h"
#include "Conversions.h"
#include "DataEnvironment.h"
#include "Field.h"
#include "Form.h"
#include "HostViewers.h"
#include "Presenter.h"
#include "Property.h"
#include "Recordset.h"
#include "RecordsetViewers.h"
#include "ViewerForm.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace basFald {

namespace {

QString &helpFilePath()
{
    static QString path;
    return path;
}

QList<QPointer<ViewerForm>> &windowList()
{
    // One list per thread: a window is seen and closed only by calls on the thread that added it.
    // The entries are guarded pointers, so a deleted window leaves a null behind and not a
    // dangling address.
    static thread_local QList<QPointer<ViewerForm>> list;
    return list;
}

} // namespace

QString appTitle()
{
    return QStringLiteral("FALD");
}

void Main()
{
    // A path already set marks the work as done, which makes repeated calls harmless.
    if (!helpFilePath().isEmpty())
        return;
    // The address of a function in this library leads to the library's own file, whose folder can
    // differ from that of the program that loaded it.
    const QString library = com::libraryPathOf(reinterpret_cast<const void *>(&Main));
    helpFilePath() = QFileInfo(library).absolutePath() + QStringLiteral("/FALD.chm");
}

QString helpFile()
{
    // Makes the path available even when nothing ran the start-up before.
    Main();
    return helpFilePath();
}

int ViewType(const Variant &obj)
{
    if (!obj.isObject())
        return KindNone;
    // A Variant can be of object type and still hold no object, so the pointer is tested as well.
    QObject *o = obj.object();
    if (!o)
        return KindNone;
    // A host's collection of forms without a form in it is of no known kind.
    if (auto *forms = qobject_cast<FormsCollection *>(o))
        return forms->Count() > 0 ? KindForms : KindNone;
    if (qobject_cast<DataEnvironment *>(o))
        return KindDataEnvironment;
    if (qobject_cast<ado::Recordset *>(o))
        return KindRecordset;
    if (qobject_cast<ado::Field *>(o))
        return KindField;
    if (qobject_cast<ado::Command *>(o))
        return KindCommand;
    if (qobject_cast<ado::Connection *>(o))
        return KindConnection;
    return KindNone;
}

ViewerForm *newViewer(int kind)
{
    switch (kind) {
    case KindDataEnvironment:
        return new frmViewDe();
    case KindForms:
        return new frmViewFrms();
    case KindConnection:
        return new frmViewCon();
    case KindCommand:
        return new frmViewCmd();
    case KindRecordset:
        return new frmViewRec();
    case KindField:
        return new frmViewFld();
    default:
        return nullptr;
    }
}

namespace {
// The class a kind is shown in.
const char *className(int kind)
{
    // These names must equal the object names the windows are given, because View compares the two
    // to decide whether a window can be reused. A name that differs would replace the window on
    // every request.
    switch (kind) {
    case KindDataEnvironment:
        return "frmViewDe";
    case KindForms:
        return "frmViewFrms";
    case KindConnection:
        return "frmViewCon";
    case KindCommand:
        return "frmViewCmd";
    case KindRecordset:
        return "frmViewRec";
    case KindField:
        return "frmViewFld";
    default:
        return "";
    }
}
} // namespace

void View(const Variant &obj, QPointer<ViewerForm> &frmV)
{
    // Tested before the kind, since ViewType gives KindNone for Nothing too and the wrong message
    // would appear. Only the reference is let go here; for an unknown type the window is unloaded
    // as well.
    if (obj.isNothing()) {
        MessageNothing();
        frmV = nullptr;
        return;
    }
    const int kind = ViewType(obj);
    if (kind == KindNone) {
        MessageUnknownType();
        ReplaceForm(frmV, nullptr);
        return;
    }
    // A window showing one Recordset is reused for the next, while a Field needs a frmViewFld and
    // so replaces it.
    if (!frmV || frmV->isUnloading() || frmV->objectName() != QLatin1String(className(kind)))
        ReplaceForm(frmV, newViewer(kind));
    OpenViewer(frmV, obj);
}

void OpenViewer(ViewerForm *window, const Variant &obj)
{
    goPastAndClear("an object the window cannot take is drawn as far as it goes, each failed read in its box",
                   [&] { window->setObject(obj); });
    goPastAndClear("a window drawn in part shows each failed read in its box", [&] { window->Draw(); });
    // Unlike the two steps before, this one keeps its error pending on failure, because the
    // message reads its text from Err(); the clearing comes after.
    if (!goPast("the failure is shown in the message just below", [&] { window->Show(); }))
        MsgBox(Err().Description, vbExclamation, appTitle());
    Err().Clear();
}

void ReplaceForm(QPointer<ViewerForm> &frm, ViewerForm *frmNew)
{
    // The comparison keeps a window from being unloaded when it is put in its own place.
    if (frm && frm != frmNew)
        frm->Unload();
    frm = frmNew;
}

void MessageNothing()
{
    MsgBox(QStringLiteral("The Object you want to view is nothing."), vbExclamation, appTitle());
}

void MessageUnknownType()
{
    MsgBox(QStringLiteral("The Object you want to view is of unknown type."), vbExclamation, appTitle());
}

void WriteError(Variant &var1)
{
    // With error 91 pending the text starts with "91: "; with none pending the variable keeps its
    // value.
    if (Err().Number != 0)
        var1 = Variant(QString::number(Err().Number) + QStringLiteral(": ") + Err().Description);
}

Variant readOrError(const std::function<Variant()> &read)
{
    Err().Clear();
    Variant value;
    if (!goPast("the failure is written into the value just below, where the viewer shows it",
                [&] { value = read(); }))
        WriteError(value);
    // Err() is empty afterwards whether the read worked or failed, so an error the caller had
    // pending before the call is lost.
    Err().Clear();
    return value;
}

QString PrpLine(ado::Property &prp)
{
    // A failed read comes back as error text, so the property still gets a line, with the error in
    // place of its value.
    const Variant value = readOrError([&] { return prp.Value(); });
    if (value.isNull() || value.isEmpty())
        return prp.Name() + u'\t';
    // An empty string means there is no line at all, in contrast to the name and tab returned for
    // Null.
    if (value.isArray() || value.isObject())
        return QString();
    try {
        return prp.Name() + u'\t' + (value.vt() == vbBoolean ? boolText(value.boolValue()) : CStr(value));
    } catch (const ComError &) {
        return QString();
    }
}

int DefaultError(const QString &strName)
{
    // The error must still be pending here, since its description is the prompt; strName becomes
    // the title of the box.
    return MsgBox(Err().Description, vbCritical + vbAbortRetryIgnore, strName);
}

void NameEnum(Variant &value, const EnumTable &table)
{
    if (!value.isNumericType())
        return;
    // Comparing as Double lets every numeric type match by value: with the data type table, 3
    // becomes "adInteger", while 3.5 matches nothing and stays a number.
    double number = 0;
    try {
        number = CDbl(value);
    } catch (const ComError &) {
        return;
    }
    for (const EnumName &e : table)
        if (double(e.value) == number) {
            value = Variant(QString::fromLatin1(e.name));
            return;
        }
}

const EnumTable &dataTypeNames()
{
    // Built at the first call and kept, so the returned reference stays valid. The search goes
    // from top to bottom and needs no sorting. A type combined with adArray, such as 8192 + 3 =
    // 8195, is not found and remains a number.
    static const EnumTable names = {
        {20, "adBigInt"},
        {128, "adBinary"},
        {11, "adBoolean"},
        {8, "adBSTR"},
        {136, "adChapter"},
        {129, "adChar"},
        {6, "adCurrency"},
        {7, "adDate"},
        {133, "adDBDate"},
        {137, "adDBFileTime"},
        {134, "adDBTime"},
        {135, "adDBTimeStamp"},
        {14, "adDecimal"},
        {5, "adDouble"},
        {0, "adEmpty"},
        {10, "adError"},
        {64, "adFileTime"},
        {72, "adGUID"},
        {9, "adIDispatch"},
        {3, "adInteger"},
        {13, "adIUnknown"},
        {205, "adLongVarBinary"},
        {201, "adLongVarChar"},
        {203, "adLongVarWChar"},
        {131, "adNumeric"},
        {138, "adPropVariant"},
        {4, "adSingle"},
        {2, "adSmallInt"},
        {16, "adTinyInt"},
        {21, "adUnsignedBigInt"},
        {19, "adUnsignedInt"},
        {18, "adUnsignedSmallInt"},
        {17, "adUnsignedTinyInt"},
        {132, "adUserDefined"},
        {204, "adVarBinary"},
        {200, "adVarChar"},
        {12, "adVariant"},
        {139, "adVarNumeric"},
        {202, "adVarWChar"},
        {130, "adWChar"},
    };
    return names;
}

void TypeMap(Variant &varValue)
{
    NameEnum(varValue, dataTypeNames());
}

void addWindow(ViewerForm *window)
{
    QList<QPointer<ViewerForm>> &list = windowList();
    // Entries of deleted windows are dropped at each addition, which keeps the list from growing
    // with every window ever opened.
    list.removeAll(nullptr);
    list.append(window);
}

QList<ViewerForm *> windows()
{
    QList<ViewerForm *> loaded;
    for (const QPointer<ViewerForm> &w : windowList())
        if (w && !w->isUnloading())
            loaded.append(w);
    return loaded;
}

void closeAll()
{
    // At the thread's very end the application, and with it every window, may be gone already.
    if (!QCoreApplication::instance())
        return;
    // The loop runs over the separate list windows() returns, so changes to the shared list during
    // an unload do not disturb it.
    for (ViewerForm *w : windows())
        goPastAndClear("a window already unloading needs no second unload; the list is emptied all the same",
                       [w] { w->Unload(); });
    windowList().clear();
}

} // namespace basFald
