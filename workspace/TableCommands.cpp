/*
 * Turns cell values into SQL literals and conditions, follows saved relations from a table window
 * to another table, and moves whole tables through the clipboard and drag and drop. A relation
 * reads its key from the window's current record through currentValue, then either opens the
 * target filtered by EqualsCondition or opens it whole and searches its recordset. CopyTable is
 * the one source of outgoing data: a copy command calls it with 0, and a drag calls it through
 * SetDragData once a target asks. Incoming data goes to CScribbleBlock, HTML before text. Failures
 * there are passed over with goPast helpers, so the flags set before such a call must already hold
 * the answer for failure.
 */
#include "TableCommands.h"

#include "CConnection.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "CTree.h"
#include "ClipboardTable.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Convert.h"
#include "DataObject.h"
#include "Driver.h"
#include "EngineProfile.h"
#include "ExportTransfer.h"
#include "Field.h"
#include "FieldValue.h"
#include "Fields.h"
#include "Global.h"
#include "HtmlFormat.h"
#include "Presenter.h"
#include "Profile.h"
#include "Recordset.h"
#include "RelationEntry.h"
#include "Runtime.h"
#include "TableWindows.h"
#include "TreeNodes.h"
#include "TreeView.h"
#include "Util.h"
#include "frmTab.h"
#include "tbv.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>

using namespace Global;

namespace TableCommands {
namespace {
// A key read as a small binary value stands for the number its bytes form.
Variant keyValue(const Variant &value)
{
    // Byte arrays longer than four bytes, and values of other types, pass through unchanged.
    if (value.isArray() && value.arrayValue().elementType() == vbByte) {
        const QByteArray &b = value.arrayValue().bytes();
        if (b.size() <= 4) {
            uint32_t n = 0;
            // The first byte is the lowest, so the loop runs from the end: bytes 10 27 (hex) give
            // 0x27 * 256 + 0x10 = 10000. An empty array gives 0, and four bytes with the top bit
            // set give a negative Long.
            for (int i = int(b.size()) - 1; i >= 0; --i)
                n = (n << 8) | uint8_t(b[i]);
            return Variant(int32_t(n));
        }
    }
    return value;
}

// Reads the column from the window's current record and passes it through keyValue, so the callers
// get small binary keys as numbers. A window without a recordset raises an error instead of giving
// Empty, which would otherwise turn into an IS NULL condition.
Variant currentValue(frmTab &window, const QString &column)
{
    auto rs = window.tbv1()->Recordset();
    if (!rs)
        raiseError(vbErr::ObjectVariableNotSet);
    return keyValue(rs->Fields().Item(column)->Value());
}

} // namespace

bool ReadsBackslashEscapes(CConnection &connection)
{
    auto cnn = connection.AdoConnection();
    if (!cnn)
        return false;
    const ado::EngineProfile &engine = connection.Profile();
    // The engine's fixed profile is asked first, so the session is queried only where a backslash
    // can be an escape at all.
    if (!engine.scriptLexis || !engine.scriptLexis->backslashEscapes)
        return false;
    // The session's sql_mode decides, as the engine reads the literal: NO_BACKSLASH_ESCAPES makes a
    // backslash a character like any other.
    bool noEscapes = false;
    // If the query fails, noEscapes keeps its false and the function answers true.
    goPast("a session whose mode cannot be read is taken with MySQL's default, backslashes escaping",
           [&] { noEscapes = cnn->guarded([&] { return cnn->openDriver().dialect().noBackslashEscapes; }); });
    return !noEscapes;
}

QString EngineLiteral(const Variant &value, bool backslashEscapes)
{
    // The type decides the form of the literal. Types without a case of their own go to the
    // default branch, which tries a number first and falls back to quoted text.
    switch (value.vt()) {
    case vbEmpty:
    case vbNull:
        return QStringLiteral("NULL");
    case vbBoolean:
        return value.boolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case vbDate: {
        QDate date;
        QTime time;
        if (!oleDateToParts(value.dateValue(), date, time))
            raiseError(vbErr::InvalidProcedureCall);
        // The C locale keeps digits and separators the same whatever the user's language, for
        // example '2024-03-05 14:07:00'. The time is written even at midnight.
        const QLocale c = QLocale::c();
        return QLatin1Char('\'') + c.toString(date, QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
               c.toString(time, QStringLiteral("HH:mm:ss")) + QLatin1Char('\'');
    }
    case vbString: {
        QString inner = value.stringValue();
        // Where a backslash is an escape, a text ending in one would otherwise swallow the closing
        // apostrophe. With escapes on, a\b'c becomes 'a\\b''c'.
        if (backslashEscapes)
            inner.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        inner.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + inner + QLatin1Char('\'');
    }
    default: {
        // An empty result means there is no numeric form. The value then goes through this
        // function once more as a string, and the string case ends the recursion.
        const QString number = Convert::instance().strSqlCvar(value);
        if (number.isEmpty())
            return EngineLiteral(Variant(CStr(value)), backslashEscapes);
        // Puts in the zero before a bare decimal point: .5 becomes 0.5, and -.5 becomes -0
        // followed by .5, that is -0.5.
        return number.startsWith(QLatin1Char('.'))      ? QLatin1Char('0') + number
               : number.startsWith(QLatin1String("-.")) ? QStringLiteral("-0") + number.mid(1)
                                                        : number;
    }
    }
}

QString EqualsCondition(const QString &quotedColumn, const Variant &value, bool backslashEscapes)
{
    // In SQL a comparison with NULL is never true, so "column=NULL" would find no row.
    if (value.isNull() || value.isEmpty())
        return quotedColumn + QStringLiteral(" IS NULL");
    return Util::instance().format(QStringLiteral("{0}={1}"), quotedColumn,
                                   EngineLiteral(value, backslashEscapes));
}

// The tag decodes to an array of either three parts (local column, target table, target column) or
// one part that leads to an entry in the connection's file. Anything else is ignored without a
// message.
void OpenChildRelation(frmTab &window, const QString &tag)
{
    TreeNode *node = NodeOfTableForm(&window);
    if (!node)
        return;
    CTable table(node);
    CConnection connection = table.Connection();
    const Variant description = Convert::instance().varCstrSav(tag);
    if (!description.isArray())
        return;
    // Elements are addressed from the array's own lower bound, which need not be 0.
    const SafeArray &parts = description.arrayValue();
    if (parts.count() == 3) {
        const QString local = CStr(parts.at(parts.lbound()));
        const QString target = CStr(parts.at(parts.lbound() + 1));
        const QString column = CStr(parts.at(parts.lbound() + 2));
        std::optional<CTable> child = connection.Table(target);
        if (!child || !child->Node) {
            MsgBox(Util::instance().format(QStringLiteral("Table '{0}' not found"), target), vbExclamation);
            return;
        }
        const Variant value = currentValue(window, local);
        // The target opens as a copy limited to the matching rows. With column ID and a current
        // value of 5, the condition is the quoted ID followed by =5.
        child->OpenNodeCopy(
            EqualsCondition(connection.quoting().quote(column), value, ReadsBackslashEscapes(connection)));
        return;
    }
    if (parts.count() != 1)
        return;
    // A relation that depends on the record: the value of the named column picks the entry to follow.
    const QString text = CStr(parts.at(parts.lbound()));
    // The last character of the text is not part of the column's name but stays in the lookup key.
    // A text "KindX" and the value 3 read the column "Kind" and look for the key "KindX3"; a Null
    // or Empty value looks for "KindX" alone.
    const Variant value = currentValue(window, text.chopped(1));
    const QString key = text + ((value.isNull() || value.isEmpty()) ? QString() : CStr(value));
    const QString file = connection.FileName();
    const QString section = valueSectionOf(table);
    const QString found = readWholeProfileValue(file, section, key);
    const RelationEntry entry = RelationEntry::parse(found).inSchema(relationSchemaOf(table));
    // Only these two kinds are followed from here. For another kind the user sees the file, the
    // key and the text found under it.
    if (entry.kind != RelationEntry::Lookup && entry.kind != RelationEntry::Child) {
        MsgBox(
            Util::instance().format(QStringLiteral("Illegal syntax in file {0}: {1}={2}"), file, key, found));
        return;
    }
    std::optional<CTable> target = connection.Table(entry.targetTable);
    if (!target || !target->Node) {
        MsgBox(Util::instance().format(QStringLiteral("Table '{0}' not found"), entry.targetTable),
               vbExclamation);
        return;
    }
    // Taken from the window where the relation was chosen, before the target is opened.
    const Variant local = currentValue(window, entry.localColumn);
    target->OpenNode();
    // The window is looked up only after OpenNode. When there is none, or it has no recordset, the
    // search is left out quietly.
    frmTab *opened = FindTableForm(target->Node);
    auto rs = opened ? opened->tbv1()->Recordset() : nullptr;
    if (!rs)
        return;
    // The recordset's own criteria language, whose literals are the Basic-like ones.
    rs->Find(entry.targetColumn + QStringLiteral(" = ") + Convert::instance().strSqlCvar(local), 0,
             ado::adSearchForward);
    // Has to come after Find, which moves the recordset's current record.
    opened->tbv1()->Sync();
}

Variant CopyTable(int fmt)
{
    CTree &tree = CTree::instance();
    auto table = tree.ActiveTable();
    if (!table)
        return {};
    std::shared_ptr<ado::Recordset> rs = table->Recordset();
    // A table without a recordset whose connection has no ADO connection either is fetched from
    // the scratch tables, so no question is asked if that succeeds.
    if (!rs && !table->Connection().AdoConnection())
        rs = CScribbleBlock::instance().OpenTable(table->DbTableName());
    if (!rs) {
        if (MsgBox(QStringLiteral("The table will be opened in order to copy its contents to the clipboard."),
                   vbInformation | vbOKCancel, QStringLiteral("Copy table")) != vbOK)
            return {};
        CTable t = *table;
        tree.OpenTbl(&t, false, nullptr, {});
        // Once the table has a window, the nested call puts all three formats on the clipboard,
        // whatever fmt was, and this call returns Empty.
        if (FindTableForm(t.Node))
            CopyTable(0);
        return {};
    }
    QString caption = table->Caption();
    bool numeric = false;
    caption.toDouble(&numeric);
    // A caption that is only a number is left out of the copy: "12" is cleared, while "Table12"
    // stays.
    if (numeric)
        caption.clear();
    // The clone has its own current record, so walking through the rows does not move the one in
    // the user's window.
    auto clone = rs->Clone(ado::adLockReadOnly);
    QStringList names;
    for (const auto &f : clone->Fields())
        names << f->Name();
    ClipboardTable::Writer writer(caption, names);
    // BOF and EOF are both true only for an empty recordset, where MoveFirst would raise an error.
    if (!clone->BOF() || !clone->EOF_())
        clone->MoveFirst();
    int rows = 0;
    for (; !clone->EOF_(); clone->MoveNext()) {
        QList<ClipboardTable::Cell> cells;
        for (const auto &f : clone->Fields()) {
            const Variant v = f->Value();
            QString text;
            // A table pasted elsewhere, or back here, is the same table: every value goes in a text that
            // reads back to it, a GUID as the engines write it.
            if (v.isNull() || v.isEmpty() ||
                !goPastAndClear("a value without a text form (an object) is copied as an empty cell", [&] {
                    text = f->Type() == ado::adGUID && v.vt() == vbString
                               ? ExportCore::GuidText(v.stringValue())
                               : ExactText(v);
                })) {
                cells << std::nullopt;
            } else {
                cells << text;
            }
        }
        writer.addRow(cells);
        // A large table leaves the program answering; the user's input waits for the copy to end.
        if (++rows % 2000 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QString prefix = QStringLiteral("<HTML><BODY>");
    const QString suffix = QStringLiteral("</BODY></HTML>");
    if (fmt == 0) {
        Clipboard::Clear();
        Clipboard::PutHtmlOnClipboard(writer.html(), prefix, suffix);
        Clipboard::SetText(writer.text(), vbCFText);
        Clipboard::SetText(writer.rtf(), vbCFRTF);
        return {};
    }
    // Both HTML format numbers are accepted. The result is bytes, not text, because the header of
    // this clipboard format counts its offsets in bytes.
    if (fmt == HtmlClipboardFormat() || fmt == HtmlClipboardFormatId())
        return Variant::byteArray(HtmlFormat::BuildCfHtml(writer.html(), prefix, suffix));
    if (fmt == vbCFRTF)
        return Variant(writer.rtf());
    if (fmt == vbCFText)
        return Variant(writer.text());
    // Empty for a format not made here; SetDragData takes that as nothing to give.
    return {};
}

void PasteTable()
{
    CScribbleBlock &block = CScribbleBlock::instance();
    bool pasted = false;
    // An error leaves pasted false, which leads to the text attempt and, if that fails too, to the
    // beep.
    goPastAndClear("a clipboard without a table in HTML is tried as text",
                   [&] { pasted = block.PasteTableFromHtml(Clipboard::GetHtmlFromClipboard()); });
    if (!pasted)
        goPastAndClear("a clipboard that holds no table beeps",
                       [&] { pasted = block.PasteTableFromText(Clipboard::GetText(vbCFText)); });
    Err().Clear();
    if (!pasted)
        QApplication::beep();
}

void StartDrag(DataObject &data, int &allowedEffects)
{
    // Set first, so that a refusal needs no further step; only a draggable node raises it to copy.
    allowedEffects = vbDropEffectNone;
    TreeNode *node = tree() ? tree()->SelectedItem() : nullptr;
    bool draggable = false;
    goPastAndClear("a node that cannot say what it is is not dragged, and the user is told", [&] {
        if (!node || levelOf(node) != LevelObject || node->Children() > 0)
            return;
        // A node whose image is 6 counts as open. The test for an empty image keeps CLng from
        // being given an empty text.
        const bool open = !node->Image().isEmpty() && CLng(node->Image()) == 6;
        draggable = open || CTable(node).Connection().IsScribble();
    });
    if (!draggable) {
        MsgBox(QStringLiteral("To copy a table using Drag and Drop, please open the table first"), vbOKOnly,
               QStringLiteral("Drag and Drop"));
        return;
    }
    allowedEffects = vbDropEffectCopy;
    // Only the formats are announced, without data. SetDragData makes the data on request, so a
    // drag that is never dropped costs no copy.
    data.SetData(Variant::missing(), HtmlClipboardFormatId());
    data.SetData(Variant::missing(), vbCFRTF);
    data.SetData(Variant::missing(), vbCFText);
}

void SetDragData(DataObject &data, int format)
{
    Variant value;
    goPastAndClear(
        "a table that cannot be copied gives the drop nothing in that format, and the drop is refused",
        [&] { value = CopyTable(format); });
    if (!value.isEmpty())
        data.SetData(value, format);
}

void DropOnTree(DataObject &data, int &effect)
{
    // Stays at none unless files or a pasted table raise it to copy.
    effect = vbDropEffectNone;
    // Files go first: a drop that holds them is never tried as a table.
    if (data.GetFormat(vbCFFiles)) {
        for (const QString &f : data.Files())
            if (hooks().openFile)
                hooks().openFile(f);
        effect = vbDropEffectCopy;
        return;
    }
    CScribbleBlock &block = CScribbleBlock::instance();
    bool pasted = false;
    if (data.GetFormat(HtmlClipboardFormat())) {
        const Variant bytes = data.GetData(HtmlClipboardFormat());
        if (bytes.isArray())
            goPastAndClear("a drop without a table in HTML is tried as text", [&] {
                pasted =
                    block.PasteTableFromHtml(HtmlFormat::ExtractHtmlFragment(bytes.arrayValue().bytes()));
            });
        Err().Clear();
    }
    if (!pasted && data.GetFormat(vbCFText)) {
        goPastAndClear("a text that holds no table is refused as a drop",
                       [&] { pasted = block.PasteTableFromText(CStr(data.GetData(vbCFText))); });
    }
    if (pasted) {
        effect = vbDropEffectCopy;
        return;
    }
    // The message is for drops with neither format. One that offers HTML or text without a table
    // in it is refused by the effect alone.
    if (!data.GetFormat(HtmlClipboardFormat()) && !data.GetFormat(vbCFText))
        MsgBox(QStringLiteral("Wrong Drag and Drop Source"));
}

} // namespace TableCommands
