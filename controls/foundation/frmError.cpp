/*
 * Shows the run-time error and a provider's errors in one modal dialog and returns the user's
 * answer. ShowErrors copies both sources into a list of entries, the run-time error first, and
 * setCurrentEntry puts one of them, counted from 1, into the boxes. The answer buttons, Esc and
 * the close box set m_answer and hide the form, which is a local of ShowErrors and is read after
 * the modal Show returns. Two per-thread variables tell whether a dialog is up and which one. The
 * Copy button takes the text of all entries from report().
 */
#include "frmError.h"

#include "ComError.h"
#include "DataObject.h"
#include "Errors.h"
#include "Help.h"
#include "Presenter.h"
#include "Screen.h"
#include "basLocale.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

// The dialog is modal and per thread: a report raised while it is up is not shown.
thread_local bool dialogOpen = false;
// Points at a local of ShowErrors, so it is reset before that function returns; shown() gives null
// at other times.
thread_local QPointer<frmError> shownDialog;

const QString oracleSource = QStringLiteral("Microsoft OLE DB Provider for Oracle");

// The digits of a number at the start of `text`, as far as they go; 0 when there are none.
int32_t leadingNumber(const QString &text)
{
    // Skips spaces, then takes one sign and the digits after it: " -12abc" gives -12 and "00942:
    // text" gives 942.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    // isDigit also accepts the digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    bool ok = false;
    const qlonglong n = text.mid(start, i - start).toLongLong(&ok);
    // A lone sign or no digits at all fails the conversion, and a number beyond 32 bits fails the
    // range test. Both give 0.
    return ok && n >= INT32_MIN && n <= INT32_MAX ? int32_t(n) : 0;
}

// The dialog's boxes show what was reported: read, selected and copied, never typed into.
void buttonFace(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(true);
    if (auto *text = qobject_cast<QPlainTextEdit *>(w)) {
        text->setReadOnly(true);
        // setReadOnly resets the interaction flags, so selecting by keyboard has to be allowed
        // after it.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    QPalette p = w->palette();
    // Base is the colour behind the text; taking the button colour makes the box look like part of
    // the dialog's face.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
}

// The dialog's messages in the library's string tables.
constexpr int32_t textNoHelpPage = 2748;
constexpr int32_t textNoHtmlHelp = 2749;

// These three are in twips. The starting height of 2610 takes in the description box, which ends
// at 120 + 2415 = 2535, and stops short of the detail labels, which begin at 2640.
constexpr int errorClientWidth = 7065;
constexpr int clientHeightAtStart = 2610;
constexpr int spaceBelow = 90;

} // namespace

// Stands in SQLState to mark an entry as a run-time error. setCurrentEntry compares against it to
// hide the SQL box and relabel the native number, so both places must use this one text.
const QString &frmError::runTimeMarker()
{
    static const QString marker = QStringLiteral("(Runtime)");
    return marker;
}

frmError::frmError(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmError"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto *client = new QWidget(this);
    setCentralWidget(client);

    // Created in tab order.
    txtDescription = new QPlainTextEdit(client);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    placeTwips(txtDescription, 120, 120, 5535, 2415);
    buttonFace(txtDescription);
    // The buttons count from 1 because cmdCmd_Click works out the answer from the number. Their
    // tops are at 120, 600 and 1080 twips. The lambda captures i by value, so each button keeps
    // its own number.
    for (int i = 1; i <= 3; ++i) {
        cmdCmd[size_t(i)] = new QPushButton(client);
        cmdCmd[size_t(i)]->setObjectName(QStringLiteral("cmdCmd%1").arg(i));
        placeTwips(cmdCmd[size_t(i)], 5880, 120 + 480 * (i - 1), 1095, 375);
        connect(cmdCmd[size_t(i)], &QPushButton::clicked, this, [this, i] { cmdCmd_Click(i); });
    }
    cmdHelp = new QPushButton(client);
    placeTwips(cmdHelp, 5880, 1680, 1095, 375);
    cmdMore = new QPushButton(client);
    placeTwips(cmdMore, 5880, 2160, 1095, 375);
    Label1 = new QLabel(QStringLiteral("Number"), client);
    placeTwips(Label1, 120, 2640, 735, 165);
    txtNumber = new QLineEdit(client);
    placeTwips(txtNumber, 120, 2880, 2295, 315);
    Label3 = new QLabel(QStringLiteral("Source"), client);
    placeTwips(Label3, 2520, 2640, 615, 165);
    txtSource = new QLineEdit(client);
    placeTwips(txtSource, 2520, 2880, 3135, 315);
    lblNative = new QLabel(QStringLiteral("Native"), client);
    placeTwips(lblNative, 120, 3270, 735, 165);
    txtNative = new QLineEdit(client);
    placeTwips(txtNative, 120, 3480, 2295, 315);
    lblSql = new QLabel(QStringLiteral("SQL"), client);
    placeTwips(lblSql, 2520, 3270, 615, 165);
    txtSql = new QLineEdit(client);
    placeTwips(txtSql, 2520, 3480, 3135, 315);
    cmdPrev = new QPushButton(QStringLiteral("<"), client);
    placeTwips(cmdPrev, 5880, 2880, 495, 375);
    cmdNext = new QPushButton(QStringLiteral(">"), client);
    placeTwips(cmdNext, 6480, 2880, 495, 375);
    cmdCopy = new QPushButton(client);
    placeTwips(cmdCopy, 5880, 3360, 1095, 375);
    for (QLineEdit *box : {txtNumber, txtSource, txtNative, txtSql})
        buttonFace(box);

    connect(cmdHelp, &QPushButton::clicked, this, &frmError::cmdHelp_Click);
    connect(cmdMore, &QPushButton::clicked, this, &frmError::cmdMore_Click);
    connect(cmdPrev, &QPushButton::clicked, this, &frmError::cmdPrev_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmError::cmdNext_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmError::cmdCopy_Click);

    // The keys of a message box: Enter presses the button that has the focus, else the first answer
    // button; Esc answers as the close box does. The description box takes the focus for selecting,
    // and takes neither key.
    cmdCmd[1]->setDefault(true);
    auto pressDefault = [this] {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused && focused->isVisible() && focused->isEnabled() ? focused : cmdCmd[1])->click();
    };
    // Key_Return is the main key and Key_Enter the one on the numeric keypad; Qt tells them apart.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, pressDefault);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        m_answer = vbAbort;
        Hide();
    });

    setClientHeight(clientHeightAtStart);
}

// Has to run before ShowErrors adapts the buttons to its mode, as mode 0 then replaces the first
// caption with OK.
void frmError::Form_Load()
{
    cmdCmd[1]->setText(basLocale::LoadLocaleString(2304));
    cmdCmd[2]->setText(basLocale::LoadLocaleString(2305));
    cmdCmd[3]->setText(basLocale::LoadLocaleString(2306));
    cmdHelp->setText(basLocale::LoadLocaleString(2307));
    cmdMore->setText(basLocale::LoadLocaleString(2308) + QStringLiteral(" >>"));
    cmdCopy->setText(basLocale::LoadLocaleString(2309));
}

void frmError::Form_QueryUnload(int &cancel, int unloadMode)
{
    // The close box answers like the first button; only code unloads the dialog.
    if (unloadMode == vbFormControlMenu) {
        // Cancelling the unload and hiding instead lets the modal Show end while the form still
        // exists, so ShowErrors can read the answer from it.
        m_answer = vbAbort;
        cancel = 1;
        Hide();
    }
}

void frmError::setClientHeight(int twips)
{
    // The width never changes; showing or hiding the details alters only the height.
    setFixedSize(twipsToPixelsX(errorClientWidth), twipsToPixelsY(twips));
}

frmError *frmError::shown()
{
    return shownDialog.data();
}

QString frmError::FormatErrorNumber(int32_t n)
{
    // The cast makes a negative number print as its unsigned bit pattern: -2147217900 becomes
    // "-2147217900 (0x80040E14)". The hexadecimal part is not padded, so 13 gives "13 (0xD)".
    return QString::number(n) + QStringLiteral(" (0x") + QString::number(uint32_t(n), 16).toUpper() +
           QLatin1Char(')');
}

// Returns 0 without showing anything while this thread already has the dialog up, and vbIgnore
// when there is no error to report. Otherwise the result is the user's answer. Mode 0 offers OK
// alone, mode 2 three answer buttons and other modes two. Without an `errorObject` the current Err
// is used, and `errors` may be null.
int frmError::ShowErrors(int32_t mode, const QString &title, const ErrObject *errorObject,
                         const ado::Errors *errors)
{
    if (dialogOpen)
        return 0;
    const ErrObject &err = errorObject ? *errorObject : Err();
    // A run-time error together with two provider errors makes three entries; an Err whose number
    // is 0 takes no place.
    const int count = (err.Number != 0 ? 1 : 0) + (errors ? errors->Count() : 0);
    if (count == 0)
        return vbIgnore;

    frmError form;
    form.Load();
    // Sized once before filling, so the references taken into the list below stay valid.
    form.m_entries.resize(size_t(count));
    size_t next = 0;
    if (err.Number != 0) {
        Entry &e = form.m_entries[next++];
        e.Description = err.Description;
        e.Number = err.Number;
        // The run time keeps no last system error code of its own here.
        e.Native = 0;
        e.Source = err.Source;
        e.SQLState = runTimeMarker();
        e.HelpContext = err.HelpContext;
        e.HelpFile = err.HelpFile;
    }
    dialogOpen = true;
    // The collection is asked for its count again on each round, so the second bound keeps a count
    // that has grown from running past the list.
    for (int i = 0; errors && i < errors->Count() && next < form.m_entries.size(); ++i) {
        Entry &e = form.m_entries[next++];
        // The index has already moved on, so a failing entry keeps its place, with the fields
        // copied before the failure.
        goPast("an entry the provider cannot describe is shown with what it has; the others follow", [&] {
            const ado::Error &a = errors->Item(i);
            e.Description = a.Description;
            e.HelpContext = a.HelpContext;
            e.HelpFile = a.HelpFile;
            e.Native = a.NativeError;
            e.Number = a.Number;
            e.Source = a.Source;
            e.SQLState = a.SQLState;
        });
        // Oracle's provider leaves the help to the error text: "ORA-00942: ..." is topic 942 of its
        // own help file.
        if (e.Source == oracleSource && e.HelpFile.isEmpty() &&
            e.Description.startsWith(QLatin1String("ORA-"))) {
            // `mid(4)` steps over "ORA-". If no number follows, the help file stays empty and
            // setCurrentEntry disables the Help button.
            e.HelpContext = leadingNumber(e.Description.mid(4));
            if (e.HelpContext != 0)
                e.HelpFile = QStringLiteral("ORA.HLP");
        }
    }

    form.setCurrentEntry(1);
    form.setCaption(title);
    if (mode == 0) {
        form.cmdCmd[1]->setText(QStringLiteral("OK"));
        form.cmdCmd[2]->setVisible(false);
        form.cmdCmd[3]->setVisible(false);
    } else {
        form.cmdCmd[1]->setText(basLocale::LoadLocaleString(2304));
        form.cmdCmd[2]->setVisible(true);
        form.cmdCmd[3]->setVisible(mode == 2);
    }
    // The caller may have set a busy pointer, which would otherwise stay over a dialog that waits
    // for the user.
    Screen::setMousePointer(Screen::vbDefault);
    // The answer that holds if the dialog ends without one being chosen.
    form.m_answer = vbAbort;
    shownDialog = &form;
    form.Show(vbModal);
    shownDialog = nullptr;
    dialogOpen = false;
    return form.m_answer;
}

// A number outside 1 to EntryCount() is ignored and the current entry stays on display. With three
// entries, the first enables only Next, the second both buttons and the third only Prev.
void frmError::setCurrentEntry(int32_t n)
{
    if (n < 1 || n > EntryCount())
        return;
    m_current = n;
    cmdPrev->setEnabled(n >= 2);
    cmdNext->setEnabled(n < EntryCount());
    const Entry &e = entry(n);
    // An engine's message quoting a huge value without a space would hold the dialog for a minute
    // while the box looks for word ends to wrap at.
    txtDescription->setWordWrapMode(wrapModeFor(e.Description));
    txtDescription->setPlainText(e.Description);
    txtSource->setText(e.Source);
    txtSql->setText(e.SQLState);
    cmdHelp->setEnabled(!e.HelpFile.isEmpty());
    const bool runTime = txtSql->text() == runTimeMarker();
    txtNumber->setText(FormatErrorNumber(e.Number));
    txtNative->setText(FormatErrorNumber(e.Native));
    txtSql->setVisible(!runTime);
    lblSql->setVisible(!runTime);
    lblNative->setText(runTime ? QStringLiteral("Dll") : QStringLiteral("Native"));
}

void frmError::cmdCmd_Click(int index)
{
    // Buttons 1, 2 and 3 become 3, 4 and 5, the values of vbAbort, vbRetry and vbIgnore. The
    // single OK of mode 0 therefore answers vbAbort.
    m_answer = index + 2;
    Hide();
}

void frmError::cmdHelp_Click()
{
    if (m_current < 1)
        return;
    const Entry &e = entry(m_current);
    // The file name picks the viewer: names with .hlp in any case, such as the ORA.HLP set in
    // ShowErrors, go to WinHelp and the rest to HTML Help.
    if (e.HelpFile.contains(QLatin1String(".hlp"), Qt::CaseInsensitive)) {
        WinHelp(0, e.HelpFile, HELP_CONTEXT, DWORD(e.HelpContext));
        return;
    }
    // HtmlHelp returns 0 when it opens no window; the message then names the file and the topic.
    if (HtmlHelp(0, e.HelpFile, HH_HELP_CONTEXT, DWORD(e.HelpContext)) == 0)
        MsgBox(basLocale::LoadLocaleString(textNoHelpPage, {e.HelpFile, QString::number(e.HelpContext)}),
               vbOKOnly, basLocale::LoadLocaleString(textNoHtmlHelp));
}

void frmError::cmdMore_Click()
{
    // The caption is the only record of the state: a trailing ">>" means the details are hidden.
    // Open, the form is 3480 + 315 + 90 = 3885 twips high, down to the lowest boxes; closed, it is
    // 2160 + 375 + 90 = 2625, down to this button.
    if (cmdMore->text().endsWith(QLatin1String(">>"))) {
        setClientHeight(3480 + 315 + spaceBelow);
        cmdMore->setText(QStringLiteral("<< ") + basLocale::LoadLocaleString(2308));
    } else {
        setClientHeight(2160 + 375 + spaceBelow);
        cmdMore->setText(basLocale::LoadLocaleString(2308) + QStringLiteral(" >>"));
    }
}

QString frmError::report() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString s = QStringLiteral("Error information ") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")) + crlf + crlf;
    // Each field takes two lines, its label and then the value after a tab, so number 13 reads
    // "Number" with "13 (0xD)" beneath. Run-time entries are written the same way, with the marker
    // under "SQL".
    for (int32_t i = 1; i <= EntryCount(); ++i) {
        const Entry &e = entry(i);
        s += crlf + QStringLiteral("# ") + QString::number(i) + crlf;
        const std::pair<const char *, QString> blocks[] = {
            {"Description", e.Description},
            {"Number", FormatErrorNumber(e.Number)},
            {"Native", FormatErrorNumber(e.Native)},
            {"Source", e.Source},
            {"SQL", e.SQLState},
        };
        for (const auto &[label, value] : blocks)
            s += crlf + QLatin1String(label) + crlf + QLatin1Char('\t') + value;
    }
    return s + crlf;
}

// Copies every entry, not just the one on display, whether or not the details are open.
void frmError::cmdCopy_Click()
{
    Clipboard::Clear();
    Clipboard::SetText(report());
}
