/*
 * Shows a cell's text in an edit box and passes each change on to the owner's active column. Init
 * places the box, fills it, sets the caret and shows the window last, so a step that fails ends
 * the opening before showOwned. From then on textChanged drives txt1_Change, which does nothing
 * while m_fFilling is set or no owner is there.
 */
#include "frmTxtZoom.h"

#include "Conversions.h"
#include "DialogHost.h"
#include "FieldHost.h"
#include "KeyCodes.h"
#include "PopupSupport.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basSubclassing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
// The caret goes to the end of the text, but no further than the text box of old could reach.
constexpr int caretLimit = 32767;
const QString zoomSource = QStringLiteral("Init");
} // namespace

frmTxtZoom::frmTxtZoom(QWidget *parent)
    : PopupForm(parent)
{
    setObjectName(QStringLiteral("frmTxtZoom"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setCaption(QStringLiteral("Text Zoom"));
    setBackgroundRole(QPalette::Base);
    txt1 = new QPlainTextEdit(this);
    txt1->setObjectName(QStringLiteral("txt1"));
    txt1->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(txt1);
    // At 15 twips per pixel the design size of 3135 by 1755 becomes 209 by 117 pixels.
    resize(twipsToPixelsX(designWidth), twipsToPixelsY(designHeight));
    watchInner(txt1, true);
    connect(txt1, &QPlainTextEdit::textChanged, this, &frmTxtZoom::txt1_Change);
    Load();
}

frmTxtZoom::~frmTxtZoom() = default;

void frmTxtZoom::Form_Load() {}

void frmTxtZoom::Init(QObject *owner, const Variant &varValue)
{
    setOwner(owner);
    QPoint below;
    if (!popupSupport::askedStep(zoomSource, [&] { below = popupSupport::belowCurrentCell(host()); }))
        return;
    if (!popupSupport::askedStep(zoomSource, [&] { move(below); }))
        return;
    // Showing the value is no change of the user's: the column keeps what it holds (a Null stays Null).
    m_fFilling = true;
    // setPlainText emits textChanged at once, so the flag must be on around it. It is cleared
    // before the result is tested, so that a failed fill does not mute later typing.
    const bool filled = popupSupport::askedStep(zoomSource, [&] {
        txt1->setPlainText(varValue.isNull() || varValue.isEmpty() ? QString() : CStr(varValue));
    });
    m_fFilling = false;
    if (!filled)
        return;
    if (!popupSupport::askedStep(zoomSource, [&] {
            QTextCursor c = txt1->textCursor();
            // characterCount includes the closing paragraph separator, hence the minus one: "abc"
            // counts 4 and the caret goes to 3, an empty text gives 0.
            c.setPosition(std::min(caretLimit, int(txt1->document()->characterCount() - 1)));
            txt1->setTextCursor(c);
        }))
        return;
    txt1->show();
    setKeyPreview(true);
    if (!popupSupport::askedStep(zoomSource, [&] { basSubclassing::HookTxtZoom(hwndOf(txt1)); }))
        return;
    showOwned(txt1);
}

void frmTxtZoom::Done()
{
    PopupForm::Done();
    // The next opening starts afresh at the design size.
    resize(twipsToPixelsX(designWidth), twipsToPixelsY(designHeight));
}

void frmTxtZoom::txt1_Change()
{
    DialogHost *h = host();
    if (m_fFilling || !h)
        return;
    goPast("the column checks its value again when its cell is left, where a refusal is shown", [&] {
        if (FieldColumn *col = h->ActiveFieldColumn())
            col->setDisplayValue(Variant(txt1->toPlainText()));
    });
}
