#pragma once
// The connection file (.conn, an ini file) and the dialog that edits a connection's properties: title,
// connection string, login prompt, cursor location, professional mode and script folder.

#include "ConnProps.h"
#include "Form.h"
#include "Variant.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ConnFile {
// The ini key of each item (items 1 to 6).
QString keyOf(int item);
// The longest value a connection file may hold; reading a longer one fails.
constexpr int kMaxValueLength = 65536;
// The connection string without the password, which no connection file holds.
QString withoutPassword(const QString &connectionString);
bool carriesPassword(const QString &connectionString);
// The password a connection string carries, also one inside an ODBC attribute string; empty when none.
QString passwordOf(const QString &connectionString);
// Whether the connection logs in as a user: a user name, also inside an ODBC attribute string.
bool namesUser(const QString &connectionString);
// The user name, also one inside an ODBC attribute string; empty when none.
QString userOf(const QString &connectionString);
// The port the string names, also inside an ODBC attribute string; empty when none.
QString portOf(const QString &connectionString);
// The engine an ODBC connection string reaches, as a person knows it: the driver its attribute string
// names without the character set it speaks ("MariaDB" for "MariaDB Unicode"), else its data source;
// empty when it names neither.
QString odbcSystemOf(const QString &connectionString);
// The server an ODBC attribute string names, with ":" and its port when one is given; empty when none.
QString odbcServerOf(const QString &connectionString);
// The source with ":" and the port the string names, unless it ends with it already: two servers on one
// host differ by their port.
QString withPort(const QString &source, const QString &connectionString);
// The server a connection string names (its Data Source, or the server of an ODBC attribute string), with
// its port; empty when it names none.
QString serverOf(const QString &connectionString);
// How the dialog opens the connection file it wrote while loading, with the password the user gave for
// it (kept in memory only); the main window installs it.
std::function<void(const QString &file, const QString &password)> &openerHook();
} // namespace ConnFile

class frmConnProps : public Form
{
    Q_OBJECT
public:
    explicit frmConnProps(QWidget *parent = nullptr);

    // Loading: edits `varaConnPropsLoad` and opens the connection from the written file on OK, with
    // `password` or the one the user types while editing; else the properties of the selected connection.
    // True when the user confirmed. No password is ever shown or written.
    bool Pop(bool fLoading, const Variant &varaConnPropsLoad, const QString &password = {});
    // Raises 5 for a file that holds a value longer than ConnFile::kMaxValueLength.
    static Variant ReadConnProps(const QString &strFilename);
    // False when no file name was given (or chosen) or the file could not be written.
    static bool WriteConnProps(Variant &varaConnProps);

    // The array the dialog holds (after OK: as the user left it).
    const Variant &connProps() const { return m_props; }

private slots:
    void cmdEditFilename_Click();
    void cmdConnection_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    void fill(const Variant &props);
    void readBack();

    QLineEdit *m_txt[7] = {};
    QPlainTextEdit *m_connection = nullptr;
    QComboBox *m_prompt = nullptr;
    QComboBox *m_cursor = nullptr;
    QCheckBox *m_chkProfessional = nullptr;
    QCheckBox *m_chkScriptFolder = nullptr;
    Variant m_props;
    QString m_password; // for the connection being corrected, never in a field
    bool m_ok = false;
};

// The program's instance, loaded with the main window.
frmConnProps *connPropsForm();
void setConnPropsForm(frmConnProps *form);
