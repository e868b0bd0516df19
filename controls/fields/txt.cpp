// The text field's public face: its properties, the hidden Aux helper, the property bag, and what it
// does when it is made and shown.
#include "txt.h"

#include "opt.h"

#include "Conversions.h"
#include "Extender.h"
#include "FieldFrameLayout.h"
#include "Form.h"
#include "LibraryApp.h"
#include "MultiLineTextBox.h"
#include "OleColor.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "dtp.h"
#include "mtb.h"
#include "opt.h"
#include "tbt.h"
#include "txtSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

// No input box is made here; setMultiLine does that through CreateInputControl. Until then
// textBox() can be null, which is why the setters test it. Focus is watched for the whole
// application, because the field itself takes none and its inner windows do.
txt::txt(QWidget *parent)
    : FieldFrame(parent)
    , m_backColor(vbWindowBackground)
    , m_foreColor(vbWindowText)
{
    setObjectName(QStringLiteral("txt"));
    setFocusPolicy(Qt::NoFocus);
    m_value.fNullAllowed = true;
    lbl1->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &txt::focusChanged);
}

txt::~txt()
{
    // Destroying the inner windows moves the focus, which this field must no longer hear of.
    disconnect(qApp, nullptr, this, nullptr);
    // The picker's window is a child of this one and goes with it.
    if (DTPicker1)
        DTPicker1->disconnect(this);
}

void txt::InitProperties()
{
    // Each default has its own goPastAndClear, so one that is refused does not keep the next from
    // being set. The values here and below are the same as the defaults in ReadProperties, so a
    // new field and one loaded from an empty bag start alike; change both together.
    goPastAndClear("a default the field refuses keeps its built-in one", [&] { setLabelAlign(3); });
    goPastAndClear("a default the field refuses keeps its built-in one", [&] { setLabelWidth(1000); });
    goPastAndClear("a default the field refuses keeps its built-in one", [&] { setVarType(varTypeString); });
    goPastAndClear("a default the field refuses keeps its built-in one",
                   [&] { setBackColor(vbWindowBackground); });
    goPastAndClear("a default the field refuses keeps its built-in one", [&] { setForeColor(vbWindowText); });
    goPastAndClear("a default the field refuses keeps its built-in one", [&] { setStandardSize(true); });
    // These four are written straight to the members: nothing is announced, and no inner window is
    // touched until the value is next applied.
    m_backStyle = 1;
    m_enabled = true;
    m_borderStyle = 1;
    m_appearance = 1;
}

void txt::showEvent(QShowEvent *e)
{
    FieldFrame::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimized window is restored.
    // Nothing about the field has changed then, so the work below is left out.
    if (e->spontaneous())
        return;
    goPastAndClear("a field that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    // The host's tip replaces the field's own at this point. Going through setToolTipText also
    // carries it to the box, the label and the option group.
    if (Extender *ext = GetExtender())
        goPastAndClear("a host that refuses the tip keeps the field's own",
                       [&] { setToolTipText(ext->ToolTipText()); });
    // Makes up for the layouts that ResizeContents left out while the field was hidden, and comes
    // last so that it sees the design mark and the tip already set.
    goPastAndClear("a field that cannot lay itself out keeps its former places until the next resize",
                   [&] { FullLayout(); });
}

void txt::ResizeContents()
{
    // A field hidden at run time is laid out when it is shown.
    if (DesignTime() || extenderVisible())
        FullLayout();
}

bool txt::extenderVisible() const
{
    // With a host its Visible decides, whatever the widget's own state is.
    if (Extender *e = GetExtender())
        return e->Visible();
    // isHidden is asked and not isVisible: a field whose parent is not on screen yet is invisible
    // without being hidden, and should still be laid out.
    return !isHidden();
}

void txt::Refresh()
{
    // The layout comes before the test, so the places are brought up to date even when the missing
    // box then raises an error.
    FullLayout();
    if (!textBox())
        raiseError(vbErr::ObjectVariableNotSet);
    textBox()->update();
}

void txt::setAppearance(int32_t appearance)
{
    // The value is stored before it is applied, so a failure further on leaves it standing, and
    // announce runs either way. The other setters that work inside goPastAndClear store first for
    // the same reason; keep that order when adding steps.
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       m_appearance = appearance;
                       applyInputProperties();
                       // The border kind depends on the appearance too, so the unchanged style is
                       // set once more to work it out again. BorderStyle is thereby announced
                       // before Appearance.
                       setBorderStyle(m_borderStyle);
                   });
    announce(QStringLiteral("Appearance"));
}

void txt::setBackColor(int32_t color)
{
    m_backColor = color;
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] { applyBackColor(); });
    announce(QStringLiteral("BackColor"));
}

void txt::setForeColor(int32_t color)
{
    // The colour is stored and given to the field's own palette before the box is looked for.
    // Without a box the call raises, and no change is announced, but the stored colour stays for
    // WriteProperties.
    m_foreColor = color;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, colorFromOle(color));
    setPalette(own);
    QWidget *box = textBox();
    if (!box)
        raiseError(vbErr::ObjectVariableNotSet);
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colorFromOle(color));
    box->setPalette(p);
    announce(QStringLiteral("ForeColor"));
}

void txt::setEnabledState(bool enabled)
{
    m_enabled = enabled;
    QWidget *box = textBox();
    if (!box)
        raiseError(vbErr::ObjectVariableNotSet);
    // The box and the label are switched, not the field widget, which stays enabled itself.
    box->setEnabled(enabled);
    lbl1->setEnabled(enabled);
    announce(QStringLiteral("Enabled"));
}

QFont txt::Font() const
{
    QWidget *box = textBox();
    if (!box)
        raiseError(vbErr::ObjectVariableNotSet);
    // Asks the box and not m_font, so it also answers with the font in use when none was ever set.
    return box->font();
}

void txt::setFieldFont(const QFont &font)
{
    QWidget *box = textBox();
    if (!box)
        raiseError(vbErr::ObjectVariableNotSet);
    box->setFont(font);
    // Kept only once the box has the font. m_fontSet tells a font of the field's own from the
    // container's: Aux then measures with m_font, and WriteProperties saves it instead of the
    // ambient one.
    m_font = font;
    m_fontSet = true;
    announce(QStringLiteral("Font"));
}

void txt::setBackStyle(int32_t style)
{
    goPastAndClear(
        "the property keeps the value asked for, and an input made later takes it from there", [&] {
            m_backStyle = style;
            QColor back;
            // Any style but 0 gives the button face. Style 0 does not let anything show through:
            // it copies the window colour of the form, or of the top-level window when there is no
            // form, as it is at this moment. A later change of the form's colour needs the style
            // set again.
            if (style != 0) {
                back = colorFromOle(vbButtonFace);
            } else {
                const Form *form = UserControl::Parent(this);
                back = (form ? static_cast<const QWidget *>(form) : static_cast<const QWidget *>(window()))
                           ->palette()
                           .color(QPalette::Window);
            }
            QPalette p = lbl1->palette();
            p.setColor(QPalette::Window, back);
            lbl1->setPalette(p);
            QPalette own = palette();
            own.setColor(QPalette::Window, back);
            setPalette(own);
            // Without this the widget would not paint the Window colour just put into its palette.
            setAutoFillBackground(true);
            applyBackColor();
        });
    announce(QStringLiteral("BackStyle"));
}

void txt::setBorderStyle(int32_t style)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       m_borderStyle = style;
                       // No border gives 0 whatever the appearance; a border gives 2 with a
                       // non-zero appearance and 1 when flat. So style 1 with appearance 1 gives
                       // 2, and style 1 with appearance 0 gives 1. It has to be known before
                       // tbtDtp is handed it below.
                       intBorderKind = style == 0 ? 0 : m_appearance != 0 ? 2 : 1;
                       applyInputProperties();
                       if (tbtDtp)
                           tbtDtp->setSpecialBorder(intBorderKind);
                       Relayout();
                   });
    announce(QStringLiteral("BorderStyle"));
}

void txt::setLocked(bool locked)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       // Keeps what was asked for, while the box gets more: a binary value stays
                       // read-only even when Locked is False. The saved property is the plain
                       // request.
                       m_locked = locked;
                       if (m_line)
                           m_line->setReadOnly(locked || IsBinaryType());
                       else if (MultiLineTextBox *box = m_multi ? m_multi->TextBox() : nullptr)
                           box->setLocked(locked || IsBinaryType());
                       applyBackColor();
                   });
    Err().Clear();
    announce(QStringLiteral("Locked"));
}

void txt::setPasswordChar(const QString &character)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       // The character is kept for the bag but not handed to the line edit: any
                       // non-empty string turns on password display, with the mask the style
                       // provides. A multi-line box is left as it is.
                       m_passwordChar = character;
                       if (m_line)
                           m_line->setEchoMode(character.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
                   });
    announce(QStringLiteral("PasswordChar"));
}

void txt::setStandardSize(bool standard)
{
    m_standardSize = standard;
    Relayout();
    // Saved under the bag's key, which is not the property's name.
    announce(QStringLiteral("Standard"));
}

void txt::setCaption(const QString &caption)
{
    FieldFrame::setCaption(caption);
    // A group made for an earlier list shows the caption again when it is offered once more.
    if (opt1)
        goPastAndClear("the label has the caption; a group that refuses it keeps its former one",
                       [&] { opt1->setCaption(caption); });
}

void txt::setToolTipText(const QString &text)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       // The box and the label get the whole text, with any "(key: tip; ...)" part
                       // still in it; only the option group takes that part apart.
                       m_toolTipText = text;
                       if (Extender *e = GetExtender())
                           e->setToolTipText(text);
                       if (QWidget *box = textBox())
                           box->setToolTip(text);
                       lbl1->setToolTip(text);
                       // The option group reads its per-choice tips out of the text.
                       if (opt1)
                           opt1->setToolTipText(text);
                   });
    announce(QStringLiteral("ToolTipText"));
}

void txt::setWhatsThisHelpID(int32_t id)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       m_whatsThisHelpId = id;
                       if (QWidget *box = textBox())
                           box->setProperty("WhatsThisHelpID", id);
                   });
    announce(QStringLiteral("WhatsThisHelpID"));
}

void txt::setMultiLine(bool multiLine)
{
    // The box has to exist before Relayout can give it a place.
    CreateInputControl(multiLine);
    Relayout();
    announce(QStringLiteral("MultiLine"));
}

void txt::setAlignment(int32_t alignment)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       m_alignment = alignment;
                       applyInputProperties();
                   });
}

void txt::setVarType(int32_t varType)
{
    goPastAndClear("the property keeps the value asked for, and an input made later takes it from there",
                   [&] {
                       // Both kinds are noted before the type changes, since the same questions
                       // are asked again at the end to see whether the field crossed into or out
                       // of one of them. A change from one plain type to another needs no new
                       // layout.
                       const bool wasDate = IsDateType();
                       const bool wasBinary = IsBinaryType();
                       m_value.lngVarType = varType;
                       // The value is taken out and put in again through letValue, which now works
                       // under the new type. varValue is empty in the meantime, so if letValue
                       // raises before it stores anything, the field is left without a value.
                       const Variant value = std::exchange(m_value.varValue, Variant());
                       letValue(value);
                       // A binary value's box takes no typing and has the OLE window's button: both follow
                       // the type.
                       if (wasDate != IsDateType() || wasBinary != IsBinaryType())
                           Relayout();
                   });
}

Variant txt::Aux(const Variant &v)
{
    // Only a 16-bit Integer selects a service; the same number passed as a Long gives an empty
    // result.
    if (v.vt() != vbInteger)
        return Variant();
    switch (v.integerValue()) {
    case 1:
        // The library object is a single shared instance, so the Variant refers to it without
        // owning it.
        return Variant::fromUnownedObject(&LibraryApp::instance());
    case 3: {
        // Asks whether the text is too large for the control. Dates and binary values are not
        // measured and answer False.
        if (IsDateType() || IsBinaryType())
            return Variant(false);
        const QFontMetrics metrics(m_fontSet ? m_font : font());
        const QString text = Text();
        const double textWidth = pixelsToTwipsX(metrics.horizontalAdvance(text));
        // A text with two line breaks counts as three lines, and one without any still counts as
        // one. Lines that would wrap are not reckoned.
        const double textHeight = pixelsToTwipsY(metrics.lineSpacing() * int(text.count(u'\n') + 1));
        // In twips, with 45 kept back from the width: a control 2000 wide has room for 1955, so a
        // text of 1960 answers True.
        return Variant(controlWidth() - 45 < textWidth || textHeight > controlHeight());
    }
    case 4:
        return Variant(int32_t(hWnd()));
    default:
        return Variant();
    }
}

std::shared_ptr<StdDataFormat> txt::DataFormat() const
{
    Extender *e = GetExtender();
    // A host holds the format itself, so m_unhostedFormat is used only while there is none.
    // setDataFormat chooses in the same way, and the two must agree.
    return e ? e->DataFormat() : m_unhostedFormat;
}

void txt::setDataFormat(std::shared_ptr<StdDataFormat> format)
{
    if (Extender *e = GetExtender()) {
        e->setDataFormat(std::move(format));
        return;
    }
    m_unhostedFormat = std::move(format);
    // Set for a null format as well, so a format cleared on purpose can be told from one never
    // given.
    m_formatUnhosted = true;
}

StdDataFormat *txt::ownDataFormat()
{
    // Made on first request and kept, so later calls get the same object. The field stays the
    // owner, and the caller must not delete the pointer. This one is separate from the format that
    // DataFormat returns.
    if (!mDataFormat)
        mDataFormat = std::make_shared<StdDataFormat>();
    return mDataFormat.get();
}

bool txt::IsDateMode() const
{
    return lngInputKind == 1 && !IsDateType();
}

void txt::ReadProperties(const PropertyBag &bag)
{
    const QFont ambient = UserControl::Ambient(this).Font;
    // MultiLine comes first because it makes the input box: setForeColor, setEnabledState and
    // setFieldFont raise an error without one, and their stored values would not reach it. Each
    // property is read in its own goPastAndClear, so one bad value does not stop those after it.
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setMultiLine(CBool(bag.ReadProperty(QStringLiteral("MultiLine"), false))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setAlignment(CLng(bag.ReadProperty(QStringLiteral("Alignment"), int32_t(0)))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        // Worked out with the appearance the field has so far; setAppearance, next, applies the
        // border again. With a stored style of 1 and appearance of 0 the kind therefore ends as 1.
        setBorderStyle(CLng(bag.ReadProperty(QStringLiteral("BorderStyle"), int32_t(1))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setAppearance(CInt(bag.ReadProperty(QStringLiteral("Appearance"), int16_t(1)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setStandardSize(CBool(bag.ReadProperty(QStringLiteral("Standard"), true))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        // Read ahead of Text, so that setText further down runs with the stored type in place.
        setVarType(CLng(bag.ReadProperty(QStringLiteral("VarType"), int32_t(varTypeString))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setBackColor(CLng(bag.ReadProperty(QStringLiteral("BackColor"), vbWindowBackground)));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setForeColor(CLng(bag.ReadProperty(QStringLiteral("ForeColor"), vbWindowText))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setEnabledState(CBool(bag.ReadProperty(QStringLiteral("Enabled"), true))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        // The font is stored as a string, and the container's font stands in for one the bag does
        // not hold.
        setFieldFont(fontOf(bag.ReadProperty(QStringLiteral("Font"), ambient.toString()), ambient));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setBackStyle(CLng(bag.ReadProperty(QStringLiteral("BackStyle"), int32_t(1)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setLocked(CBool(bag.ReadProperty(QStringLiteral("Locked"), false))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setPasswordChar(CStr(bag.ReadProperty(QStringLiteral("PasswordChar"), QString())));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { applyUseMnemonic(CBool(bag.ReadProperty(QStringLiteral("UseMnemonic"), true))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setCaption(CStr(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Caption"))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        // CLng takes the 16-bit default and a stored Long alike, which matters because
        // WriteProperties passes the width through integerOrLong.
        setLabelWidth(CLng(bag.ReadProperty(QStringLiteral("LabelWidth"), int16_t(1000))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setText(CStr(bag.ReadProperty(QStringLiteral("Text"), QString()))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setWhatsThisHelpID(CLng(bag.ReadProperty(QStringLiteral("WhatsThisHelpID"), int16_t(0))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setLabelAlign(CLng(bag.ReadProperty(QStringLiteral("LabelAlign"), int32_t(3)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setNullAllowed(CBool(bag.ReadProperty(QStringLiteral("NullAllowed"), true))); });
    Err().Clear();
}

void txt::WriteProperties(PropertyBag &bag) const
{
    const QFont ambient = UserControl::Ambient(this).Font;
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved", [&] {
        // The third argument is the default, and each one here equals the default ReadProperties
        // uses for the same key. Keep them in step: a bag that leaves out values equal to their
        // default would otherwise read back something else. The keys must match too; "Standard"
        // holds StandardSize.
        bag.WriteProperty(QStringLiteral("MultiLine"), fMultiLine, false);
        bag.WriteProperty(QStringLiteral("Alignment"), m_alignment, int32_t(0));
        bag.WriteProperty(QStringLiteral("BorderStyle"), m_borderStyle, int32_t(1));
        bag.WriteProperty(QStringLiteral("Appearance"), int16_t(m_appearance), int16_t(1));
        bag.WriteProperty(QStringLiteral("Standard"), m_standardSize, true);
        bag.WriteProperty(QStringLiteral("VarType"), m_value.lngVarType, int32_t(varTypeString));
        bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, vbWindowBackground);
        bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, vbWindowText);
        bag.WriteProperty(QStringLiteral("Enabled"), m_enabled, true);
        // A field without a font of its own writes the container's font against the same default,
        // so it counts as unchanged and does not pin that font down.
        bag.WriteProperty(QStringLiteral("Font"), (m_fontSet ? m_font : ambient).toString(),
                          ambient.toString());
        bag.WriteProperty(QStringLiteral("BackStyle"), m_backStyle, int32_t(1));
        bag.WriteProperty(QStringLiteral("Locked"), m_locked, false);
        bag.WriteProperty(QStringLiteral("PasswordChar"), m_passwordChar, QString());
        bag.WriteProperty(QStringLiteral("UseMnemonic"), UseMnemonic(), true);
        bag.WriteProperty(QStringLiteral("Caption"), Caption(), QStringLiteral("Caption"));
        bag.WriteProperty(QStringLiteral("LabelWidth"), integerOrLong(LabelWidth()), int16_t(1000));
        bag.WriteProperty(QStringLiteral("Text"), Text(), QString());
        bag.WriteProperty(QStringLiteral("WhatsThisHelpID"), integerOrLong(m_whatsThisHelpId), int16_t(0));
        bag.WriteProperty(QStringLiteral("LabelAlign"), m_labelAlign, int32_t(3));
        bag.WriteProperty(QStringLiteral("NullAllowed"), m_value.fNullAllowed, true);
    });
}
