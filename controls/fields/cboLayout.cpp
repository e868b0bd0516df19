// The combo field's layout, lookup button room and property bag.
#include "cbo.h"

#include "ComError.h"
#include "ComboLayout.h"
#include "Conversions.h"
#include "Screen.h"
#include "basPimGridError.h"
#include "tbt.h"
#include "txtSupport.h"

#include <QComboBox>
#include <QLabel>

namespace {
constexpr const char *unsavedText = "DBCombo1";
} // namespace

// Anything but above or left is refused before the box moves. The box's top is set before the
// frame is called because ResizeContents hands the box's current y to the layout: the label's
// height when the label is above, 0 when it is to the left.
void cbo::setLabelAlign(int32_t align)
{
    if (align != ComboLayout::labelAbove && align != ComboLayout::labelLeft)
        raiseError(vbErr::InvalidPropertyValue);
    const double labelHeight = pixelsToTwipsY(lbl1->height());
    cbo1->move(cbo1->x(), align == ComboLayout::labelAbove ? twipsToPixelsY(labelHeight) : 0);
    // The frame places the label, stores the alignment, lays the control out and tells the host.
    FieldFrame::setLabelAlign(align);
}

// A hidden label reports 0 whatever width is still stored, so WriteProperties saves 0 and reading
// that back hides the label again. isHidden() asks about the label itself, so a label on a form
// that is not yet shown still counts as present.
int32_t cbo::LabelWidth() const
{
    return lbl1->isHidden() ? 0 : FieldFrame::LabelWidth();
}

// A negative width is refused before anything changes. Otherwise the label is shown or hidden
// first, since ResizeContents goes by its hidden state. The box starts 50 twips past the label: a
// width of 1000 puts it at 1050, pixel 70 at 15 twips per pixel.
void cbo::setLabelWidth(int32_t twips)
{
    if (twips < 0)
        raiseError(vbErr::InvalidPropertyValue);
    if (twips != 0) {
        lbl1->show();
        placeTwips(lbl1, pixelsToTwipsX(lbl1->x()), pixelsToTwipsY(lbl1->y()), twips,
                   pixelsToTwipsY(lbl1->height()));
        cbo1->move(twipsToPixelsX(twips + 50), cbo1->y());
    } else {
        lbl1->hide();
        cbo1->move(0, cbo1->y());
    }
    FieldFrame::setLabelWidth(twips);
}

// The appearance, together with the label's alignment, decides whether the control is flat, and
// with that its border and the button's size; hence the new layout before the host is told.
void cbo::setAppearance(int32_t appearance)
{
    m_appearance = appearance;
    Relayout();
    announce(QStringLiteral("Appearance"));
}

// The flag has to be stored before the layout runs, because ResizeContents reserves room for the
// button only when it is set.
void cbo::setForeignFormButton(bool on)
{
    m_foreignFormButton = on;
    cmdEtc->setVisible(on);
    Relayout();
    announce(QStringLiteral("ForeignFormButton"));
}

// Measures the button in pixels, gives ComboLayout::place the sizes in twips, then applies the
// placement to label, box and button and finally corrects the control's height. The stored label
// width may be changed on the way, either to 0 for a hidden label or to a usable width.
void cbo::ResizeContents()
{
    bool invalidWidth = false;
    if (lbl1->isHidden())
        m_labelWidth = 0;
    else if (m_labelWidth < 0)
        invalidWidth = true;
    const double tppX = Screen::TwipsPerPixelX();
    const double tppY = Screen::TwipsPerPixelY();
    const bool flat = ComboLayout::isFlat(m_appearance, m_labelAlign);
    const int boxHeightPixels = twipsToPixelsY(ComboLayout::boxHeightTwips);
    // Stays 0 unless the flat look measures the button. If that measuring fails, the layout goes
    // on without a border.
    int32_t b = 0;
    goPastAndClear("a button without a style keeps its size; the box is laid out around it", [&] {
        cmdEtc->setSpecialBorder(2);
        if (flat) {
            b = cmdEtc->StandardSizeButton(boxHeightPixels);
            cmdEtc->setSpecialBorder(0);
        }
    });
    int32_t room = 0;
    if (m_foreignFormButton) {
        goPastAndClear("a button without a style keeps its size; the box is laid out around it", [&] {
            // The button must fit between the upper and lower border, so with b = 2 it is sized
            // for 4 pixels less than the box height. What its width exceeds the returned size by
            // becomes the room passed to the layout.
            const int32_t r = cmdEtc->StandardSizeButton(boxHeightPixels - 2 * b);
            room = cmdEtc->width() - r;
        });
    }
    m_borderStyle = flat ? 1 : 0;
    // This has to come before the layout's input is filled, which would otherwise carry the
    // negative width.
    if (invalidWidth) {
        // A drag of the left edge past the label's end: the label starts over at its usual width.
        m_labelWidth = 1000;
        placeTwips(lbl1, 0, pixelsToTwipsY(lbl1->y()), 1000, pixelsToTwipsY(lbl1->height()));
        announce(QStringLiteral("LabelWidth"));
    }
    ComboLayout::Input in;
    in.labelAlign = m_labelAlign;
    in.appearance = m_appearance;
    // The flat look has a border of one pixel on each side: a control 3000 twips wide at 15 twips
    // per pixel leaves 2970 for its contents.
    in.scaleWidth = controlWidth() - 2 * m_borderStyle * tppX;
    in.labelVisible = !lbl1->isHidden();
    in.labelWidth = m_labelWidth;
    in.labelHeight = pixelsToTwipsY(lbl1->height());
    in.boxHeight = ComboLayout::boxHeightTwips;
    // The border is taken off here and added back when the box is placed, so the top goes into the
    // layout and comes out of it measured from the same origin.
    in.boxTop = pixelsToTwipsY(cbo1->y() - m_borderStyle);
    in.borderPixels = flat ? b : 0;
    in.buttonRoomPixels = room;
    in.buttonWidth = pixelsToTwipsX(cmdEtc->width());
    in.twipsPerPixelX = tppX;
    in.twipsPerPixelY = tppY;
    const ComboLayout::Placement p = ComboLayout::place(in);
    // Inside the control's own border, when it has one.
    const double inset = m_borderStyle;
    // A negative label width in the placement means that the layout sets none: a visible label
    // then keeps its stored width and its top, and only its left edge follows the border.
    if (p.labelWidth >= 0) {
        m_labelWidth = float(p.labelWidth);
        lbl1->setGeometry(int(inset), int(inset), twipsToPixelsX(p.labelWidth), lbl1->height());
    } else if (!lbl1->isHidden()) {
        lbl1->setGeometry(int(inset), lbl1->y(), twipsToPixelsX(m_labelWidth), lbl1->height());
    }
    // A control narrower than its label and button can give a negative box width, which is held at
    // 0.
    cbo1->setGeometry(twipsToPixelsX(p.boxLeft) + int(inset), twipsToPixelsY(p.boxTop) + int(inset),
                      std::max(0, twipsToPixelsX(p.boxWidth)), boxHeightPixels);
    cmdEtc->move(twipsToPixelsX(p.buttonLeft) + int(inset), twipsToPixelsY(p.buttonTop) + int(inset));
    cmdEtc->raise();
    // Differences under half a pixel, 7.5 twips at 15 per pixel, are left alone, so rounding
    // between twips and pixels does not make the control resize itself.
    if (std::abs(controlHeight() - p.height) >= tppY / 2) {
        setControlHeight(60);
        setControlHeight(p.height);
    }
    update();
}

// ---- property bag ----

void cbo::ReadProperties(const PropertyBag &bag)
{
    // Each key as the error dialog's answer says: Abort ends the reading, Retry repeats, Ignore goes on.
    bool aborted = false;
    const auto step = [&](auto &&work) {
        while (!aborted) {
            try {
                work();
                return;
            } catch (const ComError &e) {
                // The dialog is passed no error of its own, so the error is put into Err() before
                // it is shown.
                Err().set(e);
                const int32_t answer =
                    basPimGrid::ShowError(nullptr, basPimGrid::errorModeAbortRetryIgnore, QString());
                // 4 runs the same key again and 5 goes on to the next. Any other answer sets
                // aborted, after which the loop of each later step does not run at all.
                if (answer == 4)
                    continue;
                aborted = answer != 5;
                return;
            }
        }
    };
    const auto text = [&](const char *key, const QString &fallback = QString()) {
        return CStr(bag.ReadProperty(QString::fromLatin1(key), fallback));
    };
    step([&] { setDataMember(text("DataMember")); });
    step([&] { setListDataMember(text("ListDataMember")); });
    step([&] { m_connAppName = text("ConnAppName"); });
    step([&] { setRecordSource(text("RecordSource")); });
    step([&] { setDataField(text("DataField")); });
    step([&] { setBoundColumn(text("BoundColumn")); });
    step([&] { setListField(text("ListField")); });
    step([&] {
        m_textSnapshot = text("Text");
        setText(m_textSnapshot);
    });
    step([&] { setAppearance(CLng(bag.ReadProperty(QStringLiteral("Appearance"), int16_t(1)))); });
    step([&] { lbl1->setText(text("Caption", QStringLiteral("Caption"))); });
    step([&] { setLabelWidth(CLng(bag.ReadProperty(QStringLiteral("LabelWidth"), int16_t(1000)))); });
    step([&] { setLabelAlign(CLng(bag.ReadProperty(QStringLiteral("LabelAlign"), int32_t(3)))); });
    step([&] { setForeignFormButton(CBool(bag.ReadProperty(QStringLiteral("ForeignFormButton"), false))); });
    // The type is read last because setting BoundColumn can take it from the list's field; the
    // stored type then has the final say.
    step([&] { setVarType(CLng(bag.ReadProperty(QStringLiteral("VarType"), int32_t(8)))); });
    Err().Clear();
}

void cbo::WriteProperties(PropertyBag &bag) const
{
    // Apart from Text, the defaults given here must equal the ones ReadProperties falls back on: a
    // value equal to its default is not stored and comes back as the reader's default.
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("DataMember"), DataMember(), QString());
        bag.WriteProperty(QStringLiteral("ListDataMember"), ListDataMember(), QString());
        bag.WriteProperty(QStringLiteral("ConnAppName"), m_connAppName, QString());
        bag.WriteProperty(QStringLiteral("RecordSource"), RecordSource(), QString());
        bag.WriteProperty(QStringLiteral("DataField"), m_dataField, QString());
        bag.WriteProperty(QStringLiteral("BoundColumn"), m_boundColumn, QString());
        bag.WriteProperty(QStringLiteral("ListField"), m_listFieldName, QString());
        // "DBCombo1" is the default written and empty the default read: that text does not come back.
        bag.WriteProperty(QStringLiteral("Text"), cbo1->currentText(), QString::fromLatin1(unsavedText));
        bag.WriteProperty(QStringLiteral("Appearance"), int16_t(Appearance()), int16_t(1));
        bag.WriteProperty(QStringLiteral("Caption"), lbl1->text(), QStringLiteral("Caption"));
        bag.WriteProperty(QStringLiteral("LabelWidth"), integerOrLong(LabelWidth()), int16_t(1000));
        bag.WriteProperty(QStringLiteral("LabelAlign"), m_labelAlign, int32_t(3));
        bag.WriteProperty(QStringLiteral("ForeignFormButton"), m_foreignFormButton, false);
        bag.WriteProperty(QStringLiteral("VarType"), VarType(), int32_t(8));
    });
}
