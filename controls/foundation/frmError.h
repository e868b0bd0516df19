#pragma once
// The control library's error dialog: the run-time error and a connection's provider errors as
// entries the user pages through, with details, help and a copy of the whole report.

#include "Form.h"

#include <QString>

#include <array>
#include <vector>

class ErrObject;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ado {
class Errors;
}

class frmError : public Form
{
    Q_OBJECT
public:
    struct Entry
    {
        QString Description;
        int32_t Number = 0;
        int32_t Native = 0;
        QString Source;
        QString SQLState;
        int32_t HelpContext = 0;
        QString HelpFile;
    };

    // Marks the entry of the run-time error in the SQL field.
    static const QString &runTimeMarker();

    explicit frmError(QWidget *parent = nullptr);

    // Shows the errors modally and returns the answer: 3 first button, 4 Retry, 5 Ignore; 5 without
    // anything to show; 0 while this thread's dialog is already open. `errorObject` nullptr means the
    // thread's current error; `errors` may be nullptr.
    static int ShowErrors(int32_t mode, const QString &title, const ErrObject *errorObject,
                          const ado::Errors *errors);
    // The dialog this thread shows at the moment, or nullptr.
    static frmError *shown();

    int32_t CurrentEntry() const { return m_current; }
    void setCurrentEntry(int32_t n);
    int32_t EntryCount() const { return int32_t(m_entries.size()); }
    const Entry &entry(int32_t n) const { return m_entries.at(size_t(n - 1)); }
    // The report Copy puts on the clipboard.
    QString report() const;

    static QString FormatErrorNumber(int32_t n);

    QPlainTextEdit *txtDescription = nullptr;
    std::array<QPushButton *, 4> cmdCmd{}; // indexes 1 to 3
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdMore = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtNumber = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtSource = nullptr;
    QLabel *lblNative = nullptr;
    QLineEdit *txtNative = nullptr;
    QLabel *lblSql = nullptr;
    QLineEdit *txtSql = nullptr;
    QPushButton *cmdPrev = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdCopy = nullptr;

public slots:
    void cmdCmd_Click(int index);
    void cmdHelp_Click();
    void cmdMore_Click();
    void cmdPrev_Click() { setCurrentEntry(m_current - 1); }
    void cmdNext_Click() { setCurrentEntry(m_current + 1); }
    void cmdCopy_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;

private:
    void setClientHeight(int twips);

    std::vector<Entry> m_entries;
    int32_t m_current = 0;
    int m_answer = 0;
};
