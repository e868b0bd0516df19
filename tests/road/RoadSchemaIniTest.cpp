// Schema.ini as a person edits it: the editor opened from the Table menu on a text file, its format,
// header and decimal symbol changed by typing into its fields, OK clicked; the file holds what the window
// showed, and the table is read again by it. Esc writes as Apply does.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "txt.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

class RoadSchemaIniTest : public RoadTest
{
protected:
    // Types `text` into the editor's field named `name`, as a person does: a click, all of it selected,
    // the text typed, Tab.
    void typeInto(Form *editor, const QString &name, const QString &text)
    {
        auto *field = editor->findChild<txt *>(name);
        ASSERT_TRUE(field) << name.toStdString();
        QLineEdit *line = find<QLineEdit>(field);
        ASSERT_TRUE(line) << name.toStdString();
        click(line);
        key(Qt::Key_A, Qt::ControlModifier);
        type(text);
        key(Qt::Key_Tab);
    }
    // A folder of orders.csv with these contents, semicolon-delimited with a header row, opened by its file;
    // the editor of its section opened from the Table menu (null when it did not open).
    Form *openEditor(const QByteArray &ordersCsv, QString &folder)
    {
        folder = textFolder(ordersCsv, QByteArray("[orders.csv]\nFormat=Delimited(;)\nColNameHeader=True\n"));
        if (folder.isEmpty())
            return nullptr;
        start({folder + QStringLiteral("/orders.csv")});
        if (!treeItem(QStringLiteral("orders#csv")))
            return nullptr;
        menu(QStringLiteral("Table > Schema.ini..."));
        return waitForChild(QStringLiteral("Schema.ini [orders.csv]"));
    }
    static QString entry(const QString &file, const QString &key)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("(no file)");
        bool inSection = false;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'['))
                inSection = line == QLatin1String("[orders.csv]");
            else if (inSection && line.section(u'=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.section(u'=', 1).trimmed();
        }
        return {};
    }
};

// The folder opened either way a person opens one: a file of it through File > Open (the program's
// start here), or the folder itself through the connection dialog, which writes its header choice into
// the connection's extended properties.
class RoadSchemaIniOpenedTest : public RoadSchemaIniTest, public ::testing::WithParamInterface<bool>
{
protected:
    bool throughDialog() const { return GetParam(); }
};

TEST_P(RoadSchemaIniOpenedTest, TheFormatControlsWriteTheFileAndTheTableIsReadByIt)
{
    // Semicolons and a header row to begin with; the person makes it comma-delimited with no header row
    // and a comma as decimal symbol.
    const QString folder = textFolder(QByteArray("id,price\n1,\"2,5\"\n"),
                                      QByteArray("[orders.csv]\nFormat=Delimited(;)\nColNameHeader=True\n"));
    ASSERT_FALSE(folder.isEmpty());
    if (throughDialog()) {
        start({});
        connectThroughDialog(QStringLiteral("Folder of text files"), {{"folder", folder}});
        TreeNode *orders = treeItem(QStringLiteral("orders#csv"));
        ASSERT_TRUE(orders);
        openTreeItem(orders);
        ASSERT_TRUE(waitForChild(QStringLiteral("orders#csv")));
    } else {
        start({folder + QStringLiteral("/orders.csv")});
    }
    ASSERT_TRUE(treeItem(QStringLiteral("orders#csv")));
    menu(QStringLiteral("Table > Schema.ini..."));
    Form *editor = waitForChild(QStringLiteral("Schema.ini [orders.csv]"));
    ASSERT_TRUE(editor) << activeCaption().toStdString();
    typeInto(editor, QStringLiteral("txtFormat"), QStringLiteral("Delimited(*)"));
    typeInto(editor, QStringLiteral("txtCustomDelimiter"), QStringLiteral(","));
    typeInto(editor, QStringLiteral("txt1_0"), QStringLiteral("data"));
    typeInto(editor, QStringLiteral("txt1_2"), QStringLiteral(","));
    const QPointer<Form> window(editor);
    clickButton(editor, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return !window || !window->isVisible(); }, 5000)) << "the editor stayed open";

    const QString file = folder + QStringLiteral("/Schema.ini");
    EXPECT_EQ(entry(file, QStringLiteral("Format")), QStringLiteral("Delimited(,)"));
    EXPECT_EQ(entry(file, QStringLiteral("ColNameHeader")), QStringLiteral("False"));
    EXPECT_EQ(entry(file, QStringLiteral("DecimalSymbol")), QStringLiteral(","));
    // The table as the file now reads it: the header line is a row of data, split at the commas.
    Form *table = waitForChild(QStringLiteral("orders#csv"));
    ASSERT_TRUE(table);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("id"); }, 5000))
        << g->TextMatrix(1, 1).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Opened, RoadSchemaIniOpenedTest, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "ThroughTheConnectionDialog" : "ByFileOpen");
});

// Esc is the Apply button's key: what was typed is written, and the editor stays open.
TEST_F(RoadSchemaIniTest, EscAppliesAndKeepsTheEditorOpen)
{
    QString folder;
    Form *editor = openEditor(QByteArray("id;price\n1;2\n"), folder);
    ASSERT_TRUE(editor) << activeCaption().toStdString();
    const QPointer<Form> window(editor);
    typeInto(editor, QStringLiteral("txt1_1"), QStringLiteral("ANSI"));
    key(Qt::Key_Escape);
    const QString file = folder + QStringLiteral("/Schema.ini");
    EXPECT_TRUE(
        waitFor([&] { return entry(file, QStringLiteral("CharacterSet")) == QStringLiteral("ANSI"); }));
    EXPECT_EQ(entry(file, QStringLiteral("Format")), QStringLiteral("Delimited(;)"));
    EXPECT_TRUE(window && window->isVisible());
}

// A character set the text files cannot be read in is refused, naming the sets they can, and nothing is
// written; a known one is written and the table read in it. The format list shows its choice whole.
TEST_F(RoadSchemaIniTest, AnUnknownCharacterSetIsRefusedAndTheFormatIsShownWhole)
{
    QString folder;
    Form *editor = openEditor(QByteArray("id;name\n1;Gr\xc3\xbc\xc3\x9f\n"), folder);
    ASSERT_TRUE(editor) << activeCaption().toStdString();
    const QPointer<Form> window(editor);

    // The custom format's caption can be read in its field, beginning and end.
    auto *format = editor->findChild<txt *>(QStringLiteral("txtFormat"));
    ASSERT_TRUE(format);
    auto *box = find<QComboBox>(format);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->currentText(), QStringLiteral("Custom delimited"));
    // The room for the text: the combo box's own line, or its edit field where it draws the text itself.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const int room = box->lineEdit() ? box->lineEdit()->contentsRect().width() - 4
                                     : box->style()
                                           ->subControlRect(QStyle::CC_ComboBox, &option,
                                                            QStyle::SC_ComboBoxEditField, box)
                                           .width();
    EXPECT_GE(room, box->fontMetrics().horizontalAdvance(QStringLiteral("Custom delimited")))
        << "the format field is " << box->width() << " pixels wide";

    answer(QStringLiteral("OK"), QStringLiteral("known sets"));
    typeInto(editor, QStringLiteral("txt1_1"), QStringLiteral("Klingon"));
    clickButton(editor, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the refusal was not shown";
    ASSERT_EQ(boxes().seen().size(), 1);
    EXPECT_EQ(
        boxes().seen()[0].text,
        QStringLiteral("The text files cannot be read in the character set \"Klingon\". The known sets are: "
                       "ANSI, OEM, Unicode, UTF-8, 65001."));
    const QString file = folder + QStringLiteral("/Schema.ini");
    EXPECT_EQ(entry(file, QStringLiteral("CharacterSet")), QString());
    ASSERT_TRUE(window && window->isVisible()) << "the editor closed on a refused value";

    typeInto(editor, QStringLiteral("txt1_1"), QStringLiteral("UTF-8"));
    clickButton(editor, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return !window || !window->isVisible(); }, 5000)) << "the editor stayed open";
    EXPECT_EQ(entry(file, QStringLiteral("CharacterSet")), QStringLiteral("UTF-8"));
    ASSERT_TRUE(waitForChild(QStringLiteral("orders#csv")));
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("Grüß"); }, 5000))
        << g->TextMatrix(1, 2).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
