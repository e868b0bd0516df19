/*
 * Gives the pages their common ways of measuring, showing messages, running steps that may fail
 * and moving between grid cells. askedStep and shownStep both report a failure in the error
 * dialog, but only askedStep can repeat the step or let the caller go on after it.
 */
#include "PageSupport.h"

#include "ComError.h"
#include "FlexGrid.h"
#include "LibraryApp.h"
#include "OleColor.h"
#include "Presenter.h"
#include "Screen.h"
#include "basPimGridError.h"

#include <QApplication>
#include <QWidget>

QSize twipsSize(double width, double height)
{
    return QSize(twipsToPixelsX(width), twipsToPixelsY(height));
}

QPalette toolTipPalette(QPalette palette)
{
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    return palette;
}

int pageMessage(const QString &prompt, int style)
{
    return MsgBox(prompt, style, LibraryApp::instance().Title());
}

bool askedStep(const std::shared_ptr<ado::Connection> &connection, const QString &source,
               const std::function<void()> &step)
{
    for (;;) {
        if (goPast("the failure is shown in the error dialog just below, which asks what to do", step))
            return true;
        // The answers are the usual message box results: 3 is Abort, 4 Retry, 5 Ignore. After
        // Ignore the result is true although the step did not finish, so a caller cannot take its
        // effect for granted.
        const int32_t answer =
            basPimGrid::ShowError(connection, basPimGrid::errorModeAbortRetryIgnore, source);
        if (answer == 4)
            continue;
        return answer != 3;
    }
}

bool shownStep(const std::shared_ptr<ado::Connection> &connection, const QString &source,
               const std::function<void()> &step)
{
    if (goPast("the failure is shown in the error dialog just below", step))
        return true;
    basPimGrid::ShowError(connection, basPimGrid::errorModeOk, source);
    return false;
}

std::optional<GridCell> editorMoveTarget(const FlexGrid &grid, int key, bool inCombo)
{
    int dCol = 0, dRow = 0;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Right:
        dCol = 1;
        break;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
        dCol = -1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (inCombo)
            return std::nullopt;
        dRow = key == Qt::Key_Up ? -1 : 1;
        break;
    default:
        return std::nullopt;
    }
    GridCell to{grid.Row() + dRow, grid.Col() + dCol};
    // Row and column are limited separately. With 7 columns, Tab in column 6 leads to 7 and falls
    // back to 6; the result is then the present cell, not nullopt, so the key still counts as
    // handled.
    if (to.col < 1 || to.col > grid.Cols() - 1)
        to.col = grid.Col();
    if (to.row < 1 || to.row > grid.Rows() - 1)
        to.row = grid.Row();
    return to;
}

bool focusLeftEditor(const QWidget *editor)
{
    const QWidget *now = QApplication::focusWidget();
    // With no focus widget at all the result is true: the editor counts as left.
    return !(now && (now == editor || editor->isAncestorOf(now)));
}
