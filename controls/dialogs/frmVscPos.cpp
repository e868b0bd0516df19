/*
 * Takes a typed record number and reports the end of the input, leaving the move to its owner. The
 * event filter hands the edit's key presses to txtVscPos_KeyDown, which sets fEntered for a
 * confirmed number and emits DoneEvent. The focus hook set in Form_Load is removed by Done or else
 * by the destructor; m_hooked keeps that from happening twice.
 */
#include "frmVscPos.h"

#include "ComError.h"
#include "Conversions.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "basSubclassing.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {
constexpr int positionClientWidth = 750; // twips
constexpr int positionClientHeight = 285;
constexpr int keyEnter = vk::Return;
constexpr int keyEscape = vk::Escape;
// The key code sits in the low 16 bits and the Shift state above it: 71 + 2 * 65536 = 131143. Keys
// are compared exactly, so Shift+Enter does not match keyEnter.
constexpr int keyCtrlG = 71 + vbCtrlMask * 65536;
} // namespace

frmVscPos::frmVscPos(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmVscPos"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    txtVscPos = new QLineEdit(this);
    txtVscPos->setObjectName(QStringLiteral("txtVscPos"));
    txtVscPos->setFrame(false);
    QPalette p = txtVscPos->palette();
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    txtVscPos->setPalette(p);
    setCentralWidget(txtVscPos);
    setFixedSize(twipsToPixelsX(positionClientWidth), twipsToPixelsY(positionClientHeight));
    txtVscPos->installEventFilter(this);
    Load();
}

frmVscPos::~frmVscPos()
{
    if (m_hooked)
        basSubclassing::UnhookVscPos();
}

void frmVscPos::Form_Load()
{
    basSubclassing::HookVscPos(hwndOf(txtVscPos));
    m_hooked = true;
}

// Hands back the text itself, not a number, and checks no range.
Variant frmVscPos::Value() const
{
    const Variant text(txtVscPos->text());
    // An empty text is no position, though the run time counts Empty as numeric.
    if (txtVscPos->text().trimmed().isEmpty() || !IsNumeric(text))
        return Variant();
    return text;
}

void frmVscPos::setValue(const Variant &value)
{
    txtVscPos->setText(value.isNull() ? QString() : CStr(value));
    // Wide enough for what it shows ("12345 - 20000") in the desktop's font, never narrower than made.
    const QFontMetrics metrics = txtVscPos->fontMetrics();
    // At 15 twips per pixel the least width is 50 pixels; a text 90 pixels wide makes it 102. Each
    // call works the size out afresh, so a shorter text shrinks the box again.
    setFixedSize(
        std::max(twipsToPixelsX(positionClientWidth), metrics.horizontalAdvance(txtVscPos->text()) + 12),
        std::max(twipsToPixelsY(positionClientHeight), metrics.height() + 4));
}

void frmVscPos::Done()
{
    if (m_hooked) {
        basSubclassing::UnhookVscPos();
        m_hooked = false;
    }
    Unload(vbFormCode);
}

bool frmVscPos::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == txtVscPos && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        bool consumed = false;
        txtVscPos_KeyDown(vkFromKeyEvent(k), shiftFromModifiers(k->modifiers()), consumed);
        if (consumed)
            return true;
    }
    return Form::eventFilter(watched, e);
}

void frmVscPos::txtVscPos_KeyDown(int keyCode, int shift, bool &consumed)
{
    const int key = shift * 65536 + keyCode;
    if (key == keyEnter) {
        consumed = true;
        if (!Value().isEmpty()) {
            // Set before the signal, whose receiver reads it. Nothing uses the box after the
            // signal, because the receiver may unload it through Done.
            fEntered = true;
            emit DoneEvent();
        } else {
            Beep();
        }
    } else if (key == keyEscape || key == keyCtrlG) {
        consumed = true;
        emit DoneEvent();
    }
}
