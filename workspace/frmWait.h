#pragma once
// The small window that keeps the program modal while an external program runs: the program is started
// with its arguments (never through a shell), the user cannot close the window, and it closes itself when
// the program has ended.

#include "Form.h"

#include <QStringList>

#include <memory>

class QLabel;
class QProcess;
class QProgressBar;
class QTimer;

class frmWait : public Form
{
    Q_OBJECT
public:
    explicit frmWait(QWidget *parent = nullptr);
    ~frmWait() override;

    // What to run when the window loads.
    void setCommand(const QString &program, const QStringList &arguments);
    // Empty when the program started; else why it did not.
    const QString &startError() const { return m_startError; }
    int exitCode() const { return m_exitCode; }

    QProgressBar *Animation1 = nullptr;
    QLabel *Label1 = nullptr;
    QTimer *timer1 = nullptr;

public slots:
    void timer1_Timer();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;

private:
    QString m_program;
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    QString m_startError;
    int m_exitCode = 0;
};

namespace basExecCmd {
// Runs the program and returns when it has ended, the program's windows kept alive meanwhile and the
// user's input to them held back. False, with the reason in `error`, when it could not be started.
bool ExecuteCommand(const QString &program, const QStringList &arguments, QString *error = nullptr,
                    QWidget *owner = nullptr);
} // namespace basExecCmd
