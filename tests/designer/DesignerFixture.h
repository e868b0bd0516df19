#pragma once
// The table designer's window as the main window opens it: a connections tree with one connection, its
// catalogs loaded, and helpers that edit the designer's grid as a user does (the current cell moved, the
// text written, the grid's Change raised) and drive the windows the designer opens modally.

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "ConnectionsTreeView.h"
#include "Conversions.h"
#include "DataBases.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "OpenClose.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "TestSupport.h"
#include "TreeView.h"
#include "frmSqlCommand.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "grd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

class DesignerHarness
{
public:
    DesignerHarness() { m_tree = makeConnectionsTree(m_tv); }
    ~DesignerHarness()
    {
        for (Form *f : Forms())
            if (qobject_cast<frmStruct *>(f) || qobject_cast<frmSqlCommand *>(f))
                delete f;
        frmTab::unloadAll();
        m_tree.reset();
        forgetConnections();
    }

    // The connection as the main window opens it (its node, dialect and catalogs), selected.
    TreeNode *openConnection(const QString &connectionString)
    {
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(connectionString);
        m_cnn = cnn;
        SafeArray props(vbVariant, 0, 6);
        props.set(1, QStringLiteral("db"));
        props.set(2, connectionString);
        OpenClose({}).make_tree(QString(), QString(), QString(), cnn, Variant(props));
        m_connectionNode = m_tv.node(Global::connectionKey(Global::Connections().ubound()));
        return m_connectionNode;
    }
    // The object node of that name, the levels above it loaded (again) on the way.
    TreeNode *objectNode(const QString &name, TreeNode *from = nullptr)
    {
        if (!from) {
            CConnection c(m_connectionNode);
            DataBases::LoadCatalogs(&c);
            from = m_connectionNode;
        }
        for (int i = 0; from && i < from->Children(); ++i) {
            TreeNode *child = from->child(i);
            if (Global::levelOf(child) == Global::LevelObject && child->Text() == name)
                return child;
            // A server lists the databases of other cases too: only the connection's own is looked in.
            if (Global::levelOf(child) == Global::LevelCatalog && !m_cnn->DefaultDatabase().isEmpty() &&
                child->Text() != m_cnn->DefaultDatabase())
                continue;
            if (Global::levelOf(child) < Global::LevelObject) {
                child->setExpanded(true);
                QCoreApplication::processEvents();
                if (TreeNode *found = objectNode(name, child))
                    return found;
            }
        }
        return nullptr;
    }
    // A designer on the named table, as Table > Design opens it.
    frmStruct *design(const QString &table)
    {
        TreeNode *node = objectNode(table);
        if (!node)
            return nullptr;
        m_tree->SelectNode(node);
        auto *designer = frmStruct::create();
        if (!designer->Pop(m_tree->ActiveTable(), QString(), nullptr))
            return nullptr;
        return designer;
    }
    // A user's edit of one cell: the cell made current, its text written, the grid's Change raised.
    static void edit(frmStruct *f, int row, int col, const QString &text)
    {
        grd *g = f->grd1();
        g->setRow(row);
        g->setCol(col);
        g->setText(row, col, text);
        emit g->Change();
    }
    // The same for a cell given its value (a check cell, a reference).
    static void editValue(frmStruct *f, int row, int col, const Variant &value)
    {
        grd *g = f->grd1();
        g->setRow(row);
        g->setCol(col);
        g->letValue(row, col, value);
        emit g->Change();
    }
    // ---- the user's hands: clicks on cells and buttons, keys to the widget with the focus ----
    // The window in front, as the user works in it.
    static void bringUp(frmStruct *f)
    {
        f->show();
        f->activateWindow();
        QApplication::setActiveWindow(f->window());
        QCoreApplication::processEvents();
    }
    static QPoint cellCenter(frmStruct *f, int row, int col)
    {
        grd *g = f->grd1();
        FlexGrid *fg = g->flexGrid();
        const int gr = g->core().gridRow(row), gc = g->core().gridCol(col);
        int x = 0;
        for (int c = 0; c < fg->FixedCols(); ++c)
            x += twipsToPixelsX(fg->ColWidth(c));
        for (int c = fg->LeftCol(); c < gc; ++c)
            x += twipsToPixelsX(fg->ColWidth(c));
        int y = 0;
        for (int r = 0; r < fg->FixedRows(); ++r)
            y += twipsToPixelsY(fg->RowHeight(r));
        for (int r = fg->TopRow(); r < gr; ++r)
            y += twipsToPixelsY(fg->RowHeight(r));
        return {x + twipsToPixelsX(fg->ColWidth(gc)) / 2, y + twipsToPixelsY(fg->RowHeight(gr)) / 2};
    }
    // The widget a click at the cell's centre lands on (the cell editor where it lies over the cell),
    // and the point in it.
    static std::pair<QWidget *, QPoint> underCell(frmStruct *f, int row, int col)
    {
        QWidget *viewport = f->grd1()->flexGrid()->viewport();
        QWidget *top = viewport->window();
        const QPoint inTop = viewport->mapTo(top, cellCenter(f, row, col));
        QWidget *hit = top->childAt(inTop);
        if (!hit)
            hit = viewport;
        return {hit, hit->mapFrom(top, inTop)};
    }
    static void clickCell(frmStruct *f, int row, int col)
    {
        const auto [w, at] = underCell(f, row, col);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    static void doubleClickCell(frmStruct *f, int row, int col)
    {
        const auto [w, at] = underCell(f, row, col);
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QTest::mouseDClick(w, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    static void type(const QString &text)
    {
        QWidget *w = QApplication::focusWidget();
        ASSERT_TRUE(w) << "nothing has the focus to type \"" << text.toStdString() << "\" into";
        QTest::keyClicks(w, text);
        QCoreApplication::processEvents();
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *w = QApplication::focusWidget();
        ASSERT_TRUE(w) << "nothing has the focus to take a key";
        QTest::keyClick(w, k, mods);
        QCoreApplication::processEvents();
    }
    static void clickButton(QPushButton *b)
    {
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // One row of a new design: name, type label, size (empty: none), nullability and key marker.
    struct DesignLine
    {
        QString name, type, size;
        bool nullable;
        QString unique;
    };
    // Fills a new design's rows from its first, appending the others, as edits of the user's.
    static void fill(frmStruct *f, const std::vector<DesignLine> &lines)
    {
        int r = 1;
        for (const DesignLine &d : lines) {
            if (r > 1)
                f->cmdAppend_Click();
            edit(f, r, 1, d.name);
            edit(f, r, 2, d.type);
            if (!d.size.isEmpty())
                edit(f, r, 3, d.size);
            editValue(f, r, 5, d.nullable);
            edit(f, r, 6, d.unique);
            ++r;
        }
    }
    // A new design's rows typed as a person types them: the Name cell clicked (a row after the first
    // appended with the button), the name, Tab, the first letters of the type's label, Tab and the size
    // where there is one; the Nullable box clicked where it is to be ticked; the Unique cell clicked and
    // the first letter of the marker typed.
    static void typeDesign(frmStruct *f, const std::vector<DesignLine> &lines)
    {
        int r = 1;
        for (const DesignLine &d : lines) {
            if (r > 1)
                clickButton(f->cmdAppend());
            clickCell(f, r, 1);
            type(d.name);
            key(Qt::Key_Tab);
            type(d.type);
            if (!d.size.isEmpty()) {
                key(Qt::Key_Tab);
                type(d.size);
            }
            if (d.nullable)
                clickCell(f, r, 5);
            if (d.unique != QLatin1String("-")) {
                clickCell(f, r, 6);
                type(d.unique.left(1));
            }
            ++r;
        }
        clickCell(f, 1, 1);
    }
    static int rowOf(frmStruct *f, const QString &name)
    {
        for (int r = 1; r <= f->grd1()->Rows(); ++r)
            if (f->grd1()->Text(r, 1) == name)
                return r;
        return 0;
    }
    // Runs `action` while each showing of the SQL editor's command entry is answered: with the next
    // text of `texts` (accepted) or, when none is left, Cancel. Returns the texts the editor was shown.
    static QStringList withCommandEntry(QStringList texts, const std::function<void()> &action)
    {
        QStringList shown;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (Form *f : Forms()) {
                auto *e = qobject_cast<frmSqlCommand *>(f);
                if (!e || e->state() != 0 || !e->Visible() || e->isUnloading())
                    continue;
                shown << e->text();
                if (texts.isEmpty()) {
                    e->cmdCancel_Click();
                } else {
                    e->setText(texts.takeFirst());
                    e->cmdOK_Click();
                }
            }
        });
        driver.start(5);
        action();
        driver.stop();
        return shown;
    }
    static bool told(ScriptedPresenter &script, const QString &text)
    {
        for (const auto &a : script.asked())
            if (a.prompt.contains(text) || a.title.contains(text))
                return true;
        return false;
    }

    TreeView m_tv;
    std::unique_ptr<CTree> m_tree;
    std::shared_ptr<ado::Connection> m_cnn;
    TreeNode *m_connectionNode = nullptr;
};
