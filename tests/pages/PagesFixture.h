#pragma once
// A form in design mode holding table controls over a SQLite file, bound through a data environment,
// and the host dialog of their property pages.

#include "Controls.h"
#include "DataEnvironment.h"
#include "Extender.h"
#include "PageHost.h"
#include "TableHarness.h"
#include "txt.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <memory>

struct ColumnSpec
{
    const char *field;
    const char *caption = nullptr;
    int width = -1;
    bool readOnly = false;
};

class PagesTest : public TableHarness
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A table control on the design form, bound to member "Customers" unless `member` says otherwise,
    // with the columns given.
    tbv *addDesignTable(const QString &name, const std::vector<ColumnSpec> &columns,
                        const QString &member = QStringLiteral("Customers"));
    Extender *extender(const QString &name) { return Controls::of(m_design).find(name); }
    std::unique_ptr<PageHost> openHost(const QString &name);
    // The text of a grid's row, cells joined by "|".
    static QString rowText(const FlexGrid *grid, int row);

    Form *m_design = nullptr;
    std::shared_ptr<DataEnvironment> m_environment;
};

// Types a text into a field (replacing what it held) and leaves it for `next`, as a developer does.
inline void enterText(txt *field, QWidget *next, const QString &text)
{
    QWidget *box = field->textBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    next->setFocus();
    QApplication::processEvents();
}
