#pragma once
// A window while statements run aside (ado::StatementRun): for the life of the object the program is
// busy with them. Keys and clicks to every window are refused (a beep) except the Cancel button, and Esc,
// which stop the run; a window asked to close meanwhile closes once the run has ended; the busy pointer
// shows, and the status bar says which statement runs ("Statement n of m", after the prefix). Without a
// Cancel button of the window's own, one is put on the status bar, or, without a status bar, in a small
// window of its own that shows the same text.
//
//   ado::StatementRun work(connection);
//   RunBusy busy(work, statusBar, cancelButton, QStringLiteral("Executing SQL Command..."));
//   const auto outcome = work.run(statements);

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <memory>

namespace ado {
class StatementRun;
}
class QLabel;
class QWidget;
class StatusBar;

class RunBusy : public QObject
{
    Q_OBJECT
public:
    RunBusy(ado::StatementRun &work, StatusBar *bar, QPushButton *cancel, const QString &prefix = {});
    ~RunBusy() override;

    // The Cancel button the user stops the run with.
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showProgress(int statement, int count);
    bool isCancel(QObject *o) const;

    ado::StatementRun &m_work;
    QPointer<StatusBar> m_bar;
    QPointer<QPushButton> m_cancel;
    QString m_prefix;
    QString m_textBefore;
    QString m_shown; // what the bar shows of the run
    bool m_cancelWasEnabled = true;
    std::unique_ptr<QWidget> m_ownWindow;       // the small window of its own, when there is no status bar
    QLabel *m_ownText = nullptr;                // its text
    QPointer<QPushButton> m_ownButton;          // a Cancel button put on the status bar
    QList<QPointer<QWidget>> m_closeAfterwards; // windows asked to close meanwhile
};
