/*
 * Reads, edits and writes connection files, whose values travel as an array indexed by the
 * ConnFile items: the file name at 0 and six values from section "1" of the file at 1 to 6. Pop
 * drives the dialog: fill puts the array into the fields, a modal Show waits for OK or Cancel,
 * readBack builds a new array and WriteConnProps saves it. For a connection being loaded, the
 * opener hook then receives the file name. Passwords take a separate path: they are cut from the
 * text that is shown or written, held in m_password while the dialog is up, and given to the hook
 * as a value of their own.
 */
#include "frmConnProps.h"

#include "CFileTypes.h"
#include "ComError.h"
#include "Connection.h"
#include "ConnectionDialog.h"
#include "Conversions.h"
#include "Global.h"
#include "ImageList.h"
#include "KeyCodes.h"
#include "Presenter.h"
#include "Profile.h"
#include "TreeNodes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <utility>

namespace ConnFile {

namespace {
// The index is the item's number, so this list and kDefaults must stay in step with each other and
// with the ConnFile items. Number 0 is the file name, which has no key in the file.
const char *const kKeys[] = {"",          "Title", "Connection", "Login prompt", "Cursor", "ProfessionalMode",
                             "ScriptPath"};
// The login prompt "2" and the cursor "3" are the first entries of the dialog's two lists.
const char *const kDefaults[] = {"", "", "", "2", "3", "0", ""};
const QString kSection = QStringLiteral("1");

} // namespace

QString keyOf(int item)
{
    // The range check guards the array. The same names label several rows of the dialog, so a
    // changed key changes both the file and the labels.
    return item >= 1 && item <= 6 ? QString::fromLatin1(kKeys[item]) : QString();
}

bool carriesPassword(const QString &connectionString)
{
    return ado::carriesPassword(connectionString);
}

namespace {
// The value of an ODBC attribute as written ("PWD={a;b}}c}" gives "a;b}c").
QString odbcValue(const QString &part)
{
    // Without an equals sign indexOf gives -1, and the whole part is taken as the value.
    QString value = part.mid(part.indexOf(u'=') + 1).trimmed();
    if (value.startsWith(u'{') && value.endsWith(u'}'))
        value = value.mid(1, value.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
    return value;
}

// The value of the first of `keys` in the string, or in its ODBC attribute string.
QString loginValue(const QString &connectionString, const QStringList &keys)
{
    const auto pairs = ConnectionDialog::parse(connectionString);
    // Here the order of keys decides, and a key with an empty value counts as missing, so the
    // search goes on.
    for (const QString &key : keys)
        if (const QString v = ConnectionDialog::value(pairs, key); !v.isEmpty())
            return v;
    const QString attributes = ConnectionDialog::value(pairs, QStringLiteral("Extended Properties"));
    // Inside the ODBC attributes the order of the string decides, not that of keys: "UID=a;User
    // ID=b" gives a.
    for (const QString &part : ado::splitOdbcAttributes(attributes)) {
        const QString key = part.section(u'=', 0, 0).trimmed();
        for (const QString &k : keys)
            if (key.compare(k, Qt::CaseInsensitive) == 0 && !odbcValue(part).isEmpty())
                return odbcValue(part);
    }
    return {};
}
} // namespace

QString passwordOf(const QString &connectionString)
{
    return loginValue(connectionString, {QStringLiteral("Password"), QStringLiteral("PWD")});
}

bool namesUser(const QString &connectionString)
{
    return !userOf(connectionString).isEmpty();
}

QString userOf(const QString &connectionString)
{
    return loginValue(connectionString, {QStringLiteral("User ID"), QStringLiteral("UID")});
}

QString portOf(const QString &connectionString)
{
    return loginValue(connectionString, {QStringLiteral("Port")});
}

QString odbcServerOf(const QString &connectionString)
{
    const QString server = loginValue(connectionString, {QStringLiteral("SERVER")});
    const QString port = portOf(connectionString);
    // A server "db" with port 3307 gives "db:3307". A port without a server gives an empty text.
    return server.isEmpty() || port.isEmpty() ? server : server + u':' + port;
}

QString odbcSystemOf(const QString &connectionString)
{
    QString driver = loginValue(connectionString, {QStringLiteral("DRIVER")});
    // unixODBC takes a driver's library as well as its name.
    driver = driver.mid(driver.lastIndexOf(u'/') + 1);
    // Drops the character set from the driver's name, so "PostgreSQL Unicode" and "PostgreSQL
    // ANSI" both become "PostgreSQL". The size test keeps a name that is nothing but the suffix
    // from becoming empty.
    for (const QLatin1String flavour : {QLatin1String(" Unicode"), QLatin1String(" ANSI")})
        if (driver.endsWith(flavour, Qt::CaseInsensitive) && driver.size() > flavour.size())
            driver.chop(flavour.size());
    if (!driver.isEmpty())
        return driver;
    // Without a driver the data source's name is the best description left.
    return ConnectionDialog::value(ConnectionDialog::parse(connectionString), QStringLiteral("Data Source"));
}

QString withPort(const QString &source, const QString &connectionString)
{
    const QString port = portOf(connectionString);
    // A source that already ends in the port is left alone, so "db:3307" does not become
    // "db:3307:3307".
    return port.isEmpty() || source.endsWith(u':' + port) ? source : source + u':' + port;
}

QString serverOf(const QString &connectionString)
{
    const QString source =
        ConnectionDialog::value(ConnectionDialog::parse(connectionString), QStringLiteral("Data Source"));
    // The Data Source wins; the ODBC SERVER attribute is used only when there is none. Either way
    // the port is added if one is given.
    return source.isEmpty() ? odbcServerOf(connectionString) : withPort(source, connectionString);
}

QString withoutPassword(const QString &connectionString)
{
    return ado::withoutPasswords(connectionString);
}

} // namespace ConnFile

namespace {
// The form that other code reaches through connPropsForm, null until setConnPropsForm is called.
// Nothing here deletes it.
frmConnProps *g_form = nullptr;
// The number of values a list of the dialog offers; a value read that is none of them follows.
const char *const kOfferedItems = "offeredItems";

// Asks for the name of a connection file; ".conn" is added to a file name without a point (a point in a
// folder's name is no extension).
QString chooseConnFileName(const QString &current)
{
    FileDialogRequest r;
    r.kind = FileDialogRequest::Save;
    r.fileName = current;
    r.overwritePrompt = true;
    r.filter = fileTypes() ? fileTypes()->GetFilterListString(false, true, -1)
                           : QStringLiteral("Connection (*.conn)|*.conn");
    const FileDialogResult res = ShowFileDialog(r);
    if (!res.accepted)
        return {};
    // The result can hold several names separated by null characters; the first one is used.
    QString name = res.fileName.section(QChar(0), 0, 0);
    // "/data.old/sales" becomes "/data.old/sales.conn", since only the last part of the path is
    // searched for a point.
    if (!name.isEmpty() && !QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".conn");
    return name;
}
} // namespace

frmConnProps *connPropsForm()
{
    return g_form;
}

void setConnPropsForm(frmConnProps *form)
{
    g_form = form;
}

namespace ConnFile {
// Returns a reference, so the same function serves to set the hook and to call it. The static is
// created on first use, which makes it independent of the order in which globals are initialised.
// It is empty until set, so test it before a call.
std::function<void(const QString &, const QString &)> &openerHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}
} // namespace ConnFile

Variant frmConnProps::ReadConnProps(const QString &strFilename)
{
    SafeArray a(vbVariant, ConnFile::FileName, ConnFile::Script);
    a.set(ConnFile::FileName, strFilename);
    // No value can be longer than the file, so one read with a buffer of the file's size gets it whole;
    // a file opened by a double click may hold anything, so a value beyond any real one is refused.
    const qint64 fileSize = strFilename.isEmpty() ? 0 : QFileInfo(strFilename).size();
    // A 300-byte file gets the minimum of 1000, a 5000-byte file 5001. The upper limit is the
    // longest allowed value plus 2: one place for the closing null and one for a character too
    // many, without which the test below could never see a value that is too long.
    const DWORD size = DWORD(std::clamp<qint64>(fileSize + 1, 1000, ConnFile::kMaxValueLength + 2));
    for (int i = 1; i <= 6; ++i) {
        QString value = QString::fromLatin1(ConnFile::kDefaults[i]);
        // Without a file (a new connection from the template) every item keeps its default.
        if (!strFilename.isEmpty()) {
            QString buffer;
            // A key missing from the file comes back as its default.
            const DWORD n = GetPrivateProfileString(ConnFile::kSection, ConnFile::keyOf(i),
                                                    QString::fromLatin1(ConnFile::kDefaults[i]), buffer, size,
                                                    strFilename);
            if (n > DWORD(ConnFile::kMaxValueLength))
                raiseError(vbErr::InvalidProcedureCall,
                           QStringLiteral("The connection file \"%1\" holds more than %2 characters under "
                                          "\"%3\"; it is not a connection file this program can read.")
                               .arg(strFilename)
                               .arg(ConnFile::kMaxValueLength)
                               .arg(ConnFile::keyOf(i)),
                           QStringLiteral("frmConnProps"));
            value = buffer.left(int(n));
        }
        a.set(i, value);
    }
    // A file that asks for professional mode brings it on; reading one that does not (or the template of a
    // new connection, which the person may yet give up) leaves the mode as the person set it.
    if (ConnFile::item(Variant(a), ConnFile::Professional) == QLatin1String("1"))
        Global::SetProfessional(true);
    return Variant(a);
}

// Changes the caller's array: a file name chosen here is stored in it, so that the caller knows
// afterwards where the connection was saved.
bool frmConnProps::WriteConnProps(Variant &varaConnProps)
{
    if (!varaConnProps.isArray())
        return false;
    SafeArray &a = varaConnProps.arrayRef();
    QString file = ConnFile::item(varaConnProps, ConnFile::FileName);
    if (file.isEmpty()) {
        file = chooseConnFileName(QString());
        // Giving up the file dialog ends the call before anything is written.
        if (file.isEmpty())
            return false;
        a.set(ConnFile::FileName, file);
    }
    a.set(ConnFile::Professional, Global::IsProfessional() ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 1; i <= 6; ++i) {
        QString text = ConnFile::item(varaConnProps, ConnFile::Item(i));
        // Only the text for the file loses its password; the array keeps the connection string as
        // it was.
        if (i == ConnFile::Connection)
            text = ConnFile::withoutPassword(text);
        // The first value that cannot be written ends the call; those before it are already in the
        // file.
        if (!WritePrivateProfileString(ConnFile::kSection, ConnFile::keyOf(i), text, file))
            return false;
    }
    return true;
}

frmConnProps::frmConnProps(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmConnProps"));
    setCaption(QStringLiteral("Connection properties"));
    auto *central = new QWidget(this);
    auto *form = new QFormLayout;
    // Only the items 0, 1 and 6 are single-line fields. The others have controls of their own, so
    // m_txt must not be used with 2 to 5.
    for (int i : {0, 1, 6}) {
        m_txt[i] = new QLineEdit(central);
        m_txt[i]->setObjectName(QStringLiteral("txtConnProps%1").arg(i));
    }
    // Puts a "..." button beside a field and returns both the row and the button, so the caller
    // can connect the click.
    auto withButton = [central](QWidget *field, const QString &name) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto *b = new QPushButton(QStringLiteral("..."), central);
        b->setObjectName(name);
        row->addWidget(b);
        return std::make_pair(row, b);
    };
    auto [fileRow, fileButton] = withButton(m_txt[0], QStringLiteral("cmdEditFilename"));
    connect(fileButton, &QPushButton::clicked, this, &frmConnProps::cmdEditFilename_Click);
    form->addRow(QStringLiteral("Filename"), fileRow);
    form->addRow(ConnFile::keyOf(1), m_txt[1]);
    m_connection = new QPlainTextEdit(central);
    m_connection->setObjectName(QStringLiteral("txtConnProps2"));
    auto [connRow, connButton] = withButton(m_connection, QStringLiteral("cmdConnection"));
    connect(connButton, &QPushButton::clicked, this, &frmConnProps::cmdConnection_Click);
    form->addRow(ConnFile::keyOf(2), connRow);
    m_prompt = new QComboBox(central);
    m_prompt->setObjectName(QStringLiteral("txtConnProps3"));
    // The second argument is the value kept in the file and the first only what the user sees.
    // fill searches by that value and readBack returns it, so texts may change freely but values
    // may not.
    m_prompt->addItem(QStringLiteral("Prompt if necessary"), QStringLiteral("2"));
    m_prompt->addItem(QStringLiteral("Prompt always"), QStringLiteral("1"));
    m_prompt->addItem(QStringLiteral("Prompt only what needed"), QStringLiteral("3"));
    form->addRow(ConnFile::keyOf(3), m_prompt);
    m_cursor = new QComboBox(central);
    m_cursor->setObjectName(QStringLiteral("txtConnProps4"));
    m_cursor->addItem(QStringLiteral("Client cursor"), QStringLiteral("3"));
    m_cursor->addItem(QStringLiteral("Server cursor"), QStringLiteral("2"));
    // Stands for an empty cursor value, which is also what gets written.
    m_cursor->addItem(QStringLiteral("Prompt"), QString());
    form->addRow(ConnFile::keyOf(4), m_cursor);
    // Has to follow the last addItem of both lists: fill removes whatever stands beyond this
    // count.
    m_prompt->setProperty(kOfferedItems, m_prompt->count());
    m_cursor->setProperty(kOfferedItems, m_cursor->count());
    m_chkProfessional = new QCheckBox(QStringLiteral("Professional Mode on Startup"), central);
    m_chkProfessional->setObjectName(QStringLiteral("chkConnProps5"));
    form->addRow(QString(), m_chkProfessional);
    form->addRow(QStringLiteral("Script Folder"), m_txt[6]);
    m_chkScriptFolder = new QCheckBox(QStringLiteral("Using DB Script Folder"), central);
    m_chkScriptFolder->setObjectName(QStringLiteral("chkScriptFolder"));
    form->addRow(QString(), m_chkScriptFolder);
    // This connection and the next keep the box and the folder in step: unticking clears the
    // folder, and an empty folder unticks the box. Both signals come only on a real change, so the
    // two do not call each other endlessly. Ticking the box by hand leaves the folder empty.
    connect(m_chkScriptFolder, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            m_txt[6]->clear();
    });
    connect(m_txt[6], &QLineEdit::textChanged, this,
            [this](const QString &text) { m_chkScriptFolder->setChecked(!text.isEmpty()); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, central);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &frmConnProps::cmdOK_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmConnProps::cmdCancel_Click);
    auto *outer = new QVBoxLayout(central);
    outer->addLayout(form);
    outer->addWidget(buttons);
    setCentralWidget(central);
    resize(560, 380);
    // Esc cancels and Enter confirms, as in any box; Enter in the connection's text starts a new line.
    setKeyPreview(true);
}

void frmConnProps::Form_KeyDown(int &keyCode, int shift)
{
    // With Shift, Ctrl or Alt held, the key keeps its usual meaning.
    if (shift != 0)
        return;
    // A key handled here is set to 0 so that it is not processed again. Enter is left alone on a
    // focused button too, which then acts itself instead of confirming the dialog.
    if (keyCode == vk::Escape) {
        keyCode = 0;
        cmdCancel_Click();
    } else if (keyCode == vk::Return && QApplication::focusWidget() != m_connection &&
               !qobject_cast<QAbstractButton *>(QApplication::focusWidget())) {
        keyCode = 0;
        cmdOK_Click();
    }
}

void frmConnProps::fill(const Variant &props)
{
    m_props = props;
    m_txt[0]->setText(ConnFile::item(props, ConnFile::FileName));
    m_txt[1]->setText(ConnFile::item(props, ConnFile::Title));
    // A password never shows in the field; one that came with the properties still serves the open.
    const QString connection = ConnFile::item(props, ConnFile::Connection);
    // A password already held, such as the one given to Pop, wins over one in the connection
    // string.
    if (m_password.isEmpty())
        m_password = ConnFile::passwordOf(connection);
    m_connection->setPlainText(ConnFile::withoutPassword(connection));
    // A value the list does not offer (a file written by hand or by another program) is shown as it
    // stands and written back unchanged; it leaves the list when the dialog shows other properties.
    auto choose = [](QComboBox *box, const QString &value) {
        // First removes what an earlier call added. A cursor value "7" makes the list of three
        // grow to four and selects index 3; the next call cuts it back to three before searching.
        const int offered = box->property(kOfferedItems).toInt();
        while (box->count() > offered)
            box->removeItem(box->count() - 1);
        int i = box->findData(value);
        if (i < 0) {
            box->addItem(value, value);
            i = box->count() - 1;
        }
        box->setCurrentIndex(i);
    };
    choose(m_prompt, ConnFile::item(props, ConnFile::LoginPrompt));
    choose(m_cursor, ConnFile::item(props, ConnFile::Cursor));
    bool ok = false;
    // Any number other than 0 ticks the box; an empty text, or one that is no number, leaves it
    // unticked.
    const double pro = ConnFile::item(props, ConnFile::Professional).toDouble(&ok);
    m_chkProfessional->setChecked(ok && pro != 0);
    m_txt[6]->setText(ConnFile::item(props, ConnFile::Script));
    // Needed besides the textChanged connection, because setText sends no signal when the text
    // stays the same.
    m_chkScriptFolder->setChecked(!m_txt[6]->text().isEmpty());
}

// The counterpart of fill. It builds a new array with the same bounds, taking the lists' stored
// values and not their visible texts. The connection text comes from the field and so lacks the
// password that fill took out.
void frmConnProps::readBack()
{
    SafeArray a(vbVariant, ConnFile::FileName, ConnFile::Script);
    a.set(ConnFile::FileName, m_txt[0]->text());
    a.set(ConnFile::Title, m_txt[1]->text());
    a.set(ConnFile::Connection, m_connection->toPlainText());
    a.set(ConnFile::LoginPrompt, m_prompt->currentData().toString());
    a.set(ConnFile::Cursor, m_cursor->currentData().toString());
    a.set(ConnFile::Professional, m_chkProfessional->isChecked());
    a.set(ConnFile::Script, m_txt[6]->text());
    m_props = Variant(a);
}

// When loading, it edits the given properties and then has the connection opened; otherwise it
// edits those of the selected connection node and ignores varaConnPropsLoad and password. True
// means the user confirmed, even if the file was not written; false means cancelled, or no
// connection node was found.
bool frmConnProps::Pop(bool fLoading, const Variant &varaConnPropsLoad, const QString &password)
{
    TreeNode *connNode = nullptr;
    Variant props = varaConnPropsLoad;
    // Must come before fill, which takes a password from the connection string only while this is
    // empty.
    m_password = fLoading ? password : QString();
    if (!fLoading) {
        if (TreeNodes *tv = Global::tree())
            connNode = Global::FindNodeOfKind(tv->SelectedItem(), Global::LevelConnection);
        if (!connNode)
            return false;
        props = Global::NodeTag(connNode).connProps();
    }
    fill(props);
    // Reset before the dialog shows, since Cancel only hides the form and an earlier OK would
    // still count.
    m_ok = false;
    // Modal: the next line runs only once the form has been hidden.
    Show(vbModal, parentWidget());
    // Takes the password out of the form on OK and on Cancel alike, so it does not stay for the
    // next connection shown.
    const QString typed = std::exchange(m_password, QString());
    if (!m_ok)
        return false;
    readBack();
    if (!fLoading) {
        connNode->setText(ConnFile::item(m_props, ConnFile::Title));
        const Global::NodeTag tag(connNode);
        // Stored before writing, so the node keeps the edits even if the user gives up the file
        // name. It is stored again after a successful write, because WriteConnProps may have added
        // the name; only then are the parameters marked as unchanged.
        tag.setConnProps(m_props);
        if (WriteConnProps(m_props)) {
            tag.setConnProps(m_props);
            tag.setFileType(QStringLiteral("conn"));
            tag.setParametersChanged(false);
        }
    } else if (WriteConnProps(m_props)) {
        // The password is handed over separately, because the file just written does not contain
        // it.
        if (ConnFile::openerHook())
            ConnFile::openerHook()(ConnFile::item(m_props, ConnFile::FileName), typed);
    }
    return true;
}

void frmConnProps::cmdEditFilename_Click()
{
    const QString name = chooseConnFileName(m_txt[0]->text());
    // An empty name means the file dialog was cancelled, and the field keeps its text.
    if (!name.isEmpty())
        m_txt[0]->setText(name);
}

void frmConnProps::cmdConnection_Click()
{
    // The dialog starts from the field's text, and cancelling it changes nothing. If the edited
    // string brings no password, the one already held stays in use.
    if (auto edited = presenter().connectionDialog(m_connection->toPlainText())) {
        // A password typed there serves this connection's open; the field never shows it.
        if (const QString typed = ConnFile::passwordOf(*edited); !typed.isEmpty())
            m_password = typed;
        m_connection->setPlainText(ConnFile::withoutPassword(*edited));
    }
}

void frmConnProps::cmdOK_Click()
{
    // Set before Hide, which ends the modal Show in Pop, where this flag is then read.
    m_ok = true;
    Hide();
}

void frmConnProps::cmdCancel_Click()
{
    // m_ok keeps the false that Pop gave it, and the edits in the fields are never read back.
    Hide();
}
