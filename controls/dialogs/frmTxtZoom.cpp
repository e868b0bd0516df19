#include "frmTxtZoom.h"

#include "Column.h"
#include "Conversions.h"
#include "KeyCodes.h"
#include "PopupSupport.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basSubclassing.h"
#include "tbv.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
// The caret goes to the end of the text, but no further than the text box of old could reach.
constexpr int caretLimit = 32767;
const QString source = QStringLiteral("Init");
} // namespace

frmTxtZoom::frmTxtZoom(QWidget *parent)
    : Form(parent)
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
    resize(twipsToPixelsX(designWidth), twipsToPixelsY(designHeight));
    new popupSupport::EventHook(txt1, [this](QEvent *e) { return txt1_Event(e); });
    new popupSupport::EventHook(txt1->viewport(), [this](QEvent *e) { return txt1_MouseEvent(e); });
    connect(txt1, &QPlainTextEdit::textChanged, this, &frmTxtZoom::txt1_Change);
    Load();
}

frmTxtZoom::~frmTxtZoom() = default;

void frmTxtZoom::Form_Load() {}

void frmTxtZoom::Init(tbv *owner, const Variant &varValue)
{
    m_owner = owner;
    QPoint below;
    if (!popupSupport::askedStep(source, [&] { below = popupSupport::belowCurrentCell(owner); }))
        return;
    if (!popupSupport::askedStep(source, [&] { move(below); }))
        return;
    // Showing the value is no change of the user's: the column keeps what it holds (a Null stays Null).
    m_fFilling = true;
    const bool filled = popupSupport::askedStep(source, [&] {
        txt1->setPlainText(varValue.isNull() || varValue.isEmpty() ? QString() : CStr(varValue));
    });
    m_fFilling = false;
    if (!filled)
        return;
    if (!popupSupport::askedStep(source, [&] {
            QTextCursor c = txt1->textCursor();
            c.setPosition(std::min(caretLimit, int(txt1->document()->characterCount() - 1)));
            txt1->setTextCursor(c);
        }))
        return;
    txt1->show();
    setKeyPreview(true);
    if (!popupSupport::askedStep(source, [&] { basSubclassing::HookTxtZoom(hwndOf(txt1)); }))
        return;
    resumeNext([&] {
        Show(vbModeless, owner ? owner->window() : nullptr);
        ShowWindow(hWnd(), SW_SHOW);
        activateWindow();
        txt1->setFocus(Qt::PopupFocusReason);
    });
}

void frmTxtZoom::Done()
{
    m_fClosing = false;
    hide();
    basSubclassing::UnhookPopup();
    m_owner = nullptr;
    // The next opening starts afresh at the design size.
    resize(twipsToPixelsX(designWidth), twipsToPixelsY(designHeight));
}

void frmTxtZoom::txt1_Change()
{
    if (m_fFilling || !m_owner)
        return;
    resumeNext([&] {
        if (Column *col = m_owner->ActiveColumn())
            col->setDisplayValue(Variant(txt1->toPlainText()));
    });
}

void frmTxtZoom::Form_KeyDown(int &keyCode, int shift)
{
    Q_UNUSED(shift);
    if (keyCode == vk::Escape || keyCode == vk::F4) {
        keyCode = 0;
        Done();
    }
}

void frmTxtZoom::txt1_KeyDown(int keyCode, int shift)
{
    if (keyCode == basSubclassing::popupFocusLostKey) {
        FocusLost();
    } else if (shift == 0 && (keyCode == vk::Escape || keyCode == vk::F4)) {
        Done();
    }
}

void frmTxtZoom::FocusLost()
{
    if (m_owner)
        m_owner->PopupClosed();
    m_owner = nullptr;
    DoEvents();
    if (m_fClosing)
        m_fClosing = false;
    else
        Done();
}

bool frmTxtZoom::txt1_Event(QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    const int keyCode = vkFromKeyEvent(k);
    const int shift = shiftFromModifiers(k->modifiers());
    if (keyCode == basSubclassing::popupFocusLostKey ||
        (shift == 0 && (keyCode == vk::Escape || keyCode == vk::F4))) {
        txt1_KeyDown(keyCode, shift);
        return true;
    }
    return false;
}

bool frmTxtZoom::txt1_MouseEvent(QEvent *e)
{
    if (e->type() != QEvent::MouseButtonPress)
        return false;
    const QPoint p = txt1->viewport()->mapTo(this, static_cast<QMouseEvent *>(e)->position().toPoint());
    if (p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height()) {
        Done();
        return true;
    }
    return false;
}
