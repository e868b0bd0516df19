#pragma once
// A developer's window that prints a text's length and the ANSI code of each character, ten to a
// group, so that invisible or unusual characters in a value can be seen. Nothing in the program opens
// it; the library's developers do, from code they are debugging.

#include "Form.h"

#include <QStringList>

class QPlainTextEdit;

class frmDump : public Form
{
    Q_OBJECT
public:
    explicit frmDump(QWidget *parent = nullptr);
    ~frmDump() override;

    // Shows the window modeless and prints the text's dump in place of what it showed before.
    void Dump(const QString &text);
    // The printed lines of a text's dump.
    static QStringList DumpLines(const QString &text);
    // What the window shows now.
    QString printed() const;

private:
    QPlainTextEdit *m_page = nullptr;
};
