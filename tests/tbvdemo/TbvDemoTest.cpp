// The table control alone, run as its program runs it: a value typed into a cell and the window closed
// at once, as a person closes it with the window's close button. The edit is saved, and the program
// ends with status 0.

#include "TbvDemo.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TbvDemoTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_file = path(QStringLiteral("towns.sqlite"));
        // An empty file is a new database to SQLite.
        QFile made(m_file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        run({QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
             QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen')")});
    }
    std::shared_ptr<ado::Connection> connection() const
    {
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=") + m_file);
        return cnn;
    }
    void run(const QStringList &statements) const
    {
        const auto cnn = connection();
        for (const QString &sql : statements)
            cnn->Execute(sql);
        cnn->Close();
    }
    QStringList towns() const
    {
        const auto cnn = connection();
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, name FROM towns ORDER BY id")), cnn, ado::adOpenStatic,
                 ado::adLockReadOnly);
        QStringList rows;
        for (; !rs->EOF_(); rs->MoveNext())
            rows << CStr(rs->Fields().Item(QStringLiteral("id"))->Value()) + u' ' +
                        CStr(rs->Fields().Item(QStringLiteral("name"))->Value());
        cnn->Close();
        return rows;
    }
    // The demo's window once its grid shows the table's rows.
    static std::pair<Form *, FlexGrid *> shownWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<Form *>(w);
                form && form->isVisible() && form->windowTitle().startsWith(QLatin1String("towns - ")))
                for (FlexGrid *g : form->findChildren<FlexGrid *>())
                    if (g->isVisible() && g->Rows() > 2 && g->TextMatrix(2, 2) == QStringLiteral("Bergen"))
                        return {form, g};
        return {nullptr, nullptr};
    }

    QString m_file;
};

} // namespace

TEST_F(TbvDemoTest, ClosingTheWindowSavesTheOpenEditAndEndsTheProgramWell)
{
    bool closed = false;
    QTimer steps;
    steps.setInterval(50);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        const auto [form, grid] = shownWindow();
        if (!form)
            return;
        steps.stop();
        QApplication::setActiveWindow(form);
        QTest::qWait(50);
        const QPoint at = grid->cellRectInView(1, 2).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QWidget *input = QApplication::focusWidget();
        ASSERT_TRUE(input);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("Trondheim"));
        QTest::qWait(50);
        // The window's close button: the edit is still open in the cell.
        closed = true;
        form->close();
    });
    steps.start();
    // A window that never shows, or never lets itself be closed, ends the run instead of hanging it.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hang.start(60000);

    const int status = runTbvDemo({QStringLiteral("tbvdemo"), m_file, QStringLiteral("towns")});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closed) << "the window did not show its rows";
    EXPECT_EQ(towns(), (QStringList{QStringLiteral("1 Trondheim"), QStringLiteral("2 Bergen")}));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle().startsWith(QLatin1String("towns - ")))
            << "the window stayed";
}
