#pragma once
// What the viewer tests share: a scratch folder that also holds the registry, a SQLite file, a scripted
// presenter, and the library's windows closed and gone after each test.

#include "Connection.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TestSupport.h"
#include "ViewerForm.h"
#include "basFald.h"

#include <gtest/gtest.h>

#include <memory>

class ViewerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A SQLite file with the statements run in it, opened.
    std::shared_ptr<ado::Connection> openDatabase(const QStringList &statements);
    // customers (a numbered key) with three rows, people (a two-column index), orders (a cascading foreign
    // key to customers).
    std::shared_ptr<ado::Connection> openFixture();
    std::shared_ptr<ado::Recordset> openRecordset(const std::shared_ptr<ado::Connection> &cnn,
                                                  const QString &sql, int cursorType = ado::adOpenKeyset);

    // The library's loaded windows of one class.
    template<typename W> static QList<W *> windowsOf()
    {
        QList<W *> found;
        for (ViewerForm *w : basFald::windows())
            if (auto *typed = qobject_cast<W *>(w))
                found << typed;
        return found;
    }
    // Lets closed windows go.
    static void settle();

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<ScopedScriptedPresenter> m_script;
    ScriptedPresenter &script() { return **m_script; }
};

// The texts of a grid, row by row, cells joined by "|".
QStringList gridRows(const class FlexGrid *grid);
