// The connection dialog built from the engines' own descriptions, handed in as the main window hands them:
// every dialog this program makes has them, and each engine's description gives the page, captions,
// defaults and string that engine always had in the dialog.

#include "ConnectionDialog.h"
#include "InstalledEngines.h"

#include <QFormLayout>
#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// GoogleTest runs SetUp before the first test of the program and TearDown after the last. The
// offers are static in ConnectionDialog, so this one call also serves tests in the program that
// know nothing of this class.
class EngineOffers : public ::testing::Environment
{
public:
    void SetUp() override { ConnectionDialog::setOffers(ado::connectionOffers()); }
    void TearDown() override { ConnectionDialog::setOffers({}); }
};

// The registration has to happen before the tests start, so it is done while this variable is
// initialised. GoogleTest takes ownership of the object, and the pointer itself is not needed
// again.
[[maybe_unused]] ::testing::Environment *const engineOffers =
    ::testing::AddGlobalTestEnvironment(new EngineOffers);

// The caption of a field's row, "" for a row without one (a check box).
QString rowCaption(ConnectionDialog &d, QWidget *field)
{
    // A field may sit inside a holder widget that is the real occupant of the row. The loop
    // therefore climbs from the field towards the dialog and at each step asks the parent's form
    // layout for a label, until one is found or the dialog is reached.
    for (QWidget *w = field; w && w != &d; w = w->parentWidget())
        if (auto *form =
                qobject_cast<QFormLayout *>(w->parentWidget() ? w->parentWidget()->layout() : nullptr))
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(w)))
                return label->text();
    return {};
}

TEST(ConnectionOffers, EveryEnginesDescriptionGivesTheDialogItHad)
{
    // The fields that belong to particular pages. The login fields are left out, since they are
    // enabled or disabled and not hidden.
    const QStringList allFields{
        QStringLiteral("dataSource"), QStringLiteral("readOnly"), QStringLiteral("server"),
        QStringLiteral("port"),       QStringLiteral("database"), QStringLiteral("folder"),
        QStringLiteral("header"),     QStringLiteral("dsn"),      QStringLiteral("driver"),
        QStringLiteral("odbcServer"), QStringLiteral("odbcPort"), QStringLiteral("odbcDatabase")};
    const struct
    {
        ConnectionDialog::Kind kind;
        const char *caption;
        // The page's fields by name with the caption of their row.
        std::vector<std::pair<const char *, const char *>> fields;
        // Whether the user name, the password and its check box can be used with this provider.
        bool login;
        // The string of the untouched page.
        const char *string;
    } cases[] = {
        {ConnectionDialog::SQLiteFile,
         "SQLite database file",
         {{"dataSource", "&File:"}, {"readOnly", ""}},
         false,
         "Provider=SQLite"},
        {ConnectionDialog::PostgreSqlServer,
         "PostgreSQL server",
         {{"server", "S&erver:"}, {"port", "P&ort:"}, {"database", "&Database:"}},
         true,
         "Provider=PostgreSQL;Data Source=localhost;Port=5432"},
        {ConnectionDialog::AccessFile,
         "Access database file (read-only)",
         {{"dataSource", "&File:"}, {"readOnly", ""}},
         false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Mode=Read"},
        {ConnectionDialog::TextFolder,
         "Folder of text files",
         {{"folder", "&Folder:"}, {"header", ""}},
         false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"text;HDR=Yes;FMT=Delimited\""},
    };

    // Every engine's offer is one of those above, each once.
    std::set<int> described;
    for (const connstr::ConnectionFields &o : ado::connectionOffers()) {
        SCOPED_TRACE(o.caption.toStdString());
        // insert reports false for a kind seen before, so two offers of the same kind fail here.
        EXPECT_TRUE(described.insert(o.kind).second);
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&o](const auto &c) { return int(c.kind) == o.kind; }));
    }
    // The kinds are distinct and each is in the table, so equal counts mean that no table entry
    // lacks an offer.
    EXPECT_EQ(described.size(), std::size(cases));

    ConnectionDialog shown;
    // The ODBC entry comes from the dialog itself and not from an offer, so there are five
    // captions for four offers. Their order is part of what is expected.
    EXPECT_EQ(shown.providerCaptions(),
              (QStringList{QStringLiteral("SQLite database file"), QStringLiteral("PostgreSQL server"),
                           QStringLiteral("Other ODBC data source or driver"),
                           QStringLiteral("Access database file (read-only)"),
                           QStringLiteral("Folder of text files")}));
    EXPECT_EQ(shown.kind(), ConnectionDialog::SQLiteFile);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        ConnectionDialog d;
        d.setKind(c.kind);
        EXPECT_EQ(d.kind(), c.kind);
        // For a caption that is not in the list, indexOf gives -1 and value() then an empty
        // string, so the comparison fails without reading outside the list.
        EXPECT_EQ(d.providerCaptions().value(d.providerCaptions().indexOf(QLatin1String(c.caption))),
                  QLatin1String(c.caption));
        QStringList onPage;
        for (const auto &[name, caption] : c.fields) {
            QWidget *field = d.field(QLatin1String(name));
            ASSERT_NE(field, nullptr) << name;
            // The dialog is not shown in this test, so isVisible() would be false for every field.
            // isVisibleTo asks whether the field would appear if the dialog did.
            EXPECT_TRUE(field->isVisibleTo(&d)) << name;
            EXPECT_EQ(rowCaption(d, field), QLatin1String(caption)) << name;
            onPage << QLatin1String(name);
        }
        for (const QString &name : allFields) {
            if (!onPage.contains(name)) {
                // Fields of other pages still exist and can be found by name; they are just
                // hidden.
                EXPECT_FALSE(d.field(name)->isVisibleTo(&d)) << name.toStdString();
            }
        }
        for (const char *login : {"user", "password", "savePassword"}) {
            EXPECT_EQ(d.field(QLatin1String(login))->isEnabled(), c.login) << login;
        }
        // Nothing has been typed, so the string shows the defaults, such as port 5432 or HDR=Yes,
        // and leaves out the empty file and folder.
        EXPECT_EQ(d.connectionString(), QLatin1String(c.string));
    }
}

} // namespace
