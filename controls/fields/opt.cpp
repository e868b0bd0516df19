/*
 * Shows one set of choices as radio buttons, a list or a combo box and keeps the chosen value in
 * m_value. Arrange asks OptionLayout which presentation to use, fills it when it changes and shows
 * m_value through setValue. Input comes back through ButtonClick, ListClick, ComboClick and
 * ComboTextChange, which store the new value and emit Change, at once or, for free typed text, at
 * CommitValue. Captions, their display forms and the item values lie in three arrays under one
 * index; setListCount sizes them before letList and letItemData fill them. While fFilling is set,
 * the widgets' change signals are ignored.
 */
#include "opt.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Extender.h"
#include "KeyCodes.h"
#include "OleColor.h"
#include "Screen.h"
#include "basPimGridDataFormat.h"
#include "basPimGridValues.h"
#include "optChoices.h"
#include "ppt.h"
#include "txtSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QShowEvent>

#include <cmath>
#include <utility>

namespace {

constexpr int32_t wholeText = 32767;

// Takes the designed position in twips. Each figure is converted by itself: at 15 twips to the
// pixel a width of 1575 becomes 105.
void placeDesigned(QWidget *w, double left, double top, double width, double height)
{
    w->setGeometry(twipsFloorToPixelsX(left), twipsFloorToPixelsY(top), twipsFloorToPixelsX(width),
                   twipsFloorToPixelsY(height));
}

// Takes pixels, as OptionLayout gives them. A group smaller than its parts can yield a negative
// width or height, which becomes 0 here; a negative left or top stays as it is.
void place(QWidget *w, const OptionLayout::Rect &r)
{
    w->setGeometry(r.left, r.top, std::max(r.width, 0), std::max(r.height, 0));
}

// Changes one role in a copy of the widget's palette and gives it back, so the other roles keep
// their colours.
void setColor(QWidget *w, QPalette::ColorRole role, int32_t oleColor)
{
    QPalette p = w->palette();
    p.setColor(role, colorFromOle(oleColor));
    w->setPalette(p);
}

// A combo box that, while locked, neither drops its list down nor steps through it.
class OptionCombo : public QComboBox
{
public:
    explicit OptionCombo(QWidget *parent)
        : QComboBox(parent)
    {
    }
    // Mirrors the group's fLocked: makeCombo and setLocked set it, and ComboClick lifts it for a
    // moment while it empties the box.
    bool locked = false;
    void showPopup() override
    {
        if (!locked)
            QComboBox::showPopup();
    }

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        if (!locked)
            QComboBox::wheelEvent(e);
    }
    // Stops just the keys that would change the row or open the list. Typing is stopped elsewhere,
    // by the edit field being read-only while the group is locked.
    void keyPressEvent(QKeyEvent *e) override
    {
        if (locked && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp ||
                       e->key() == Qt::Key_PageDown || e->key() == Qt::Key_F4))
            return;
        QComboBox::keyPressEvent(e);
    }
};

// The array is zero-based: three items give the bounds 0 to 2, no items give 0 to -1.
Variant arrayOf(const std::vector<Variant> &items, VarType type)
{
    SafeArray a(type, 0, int32_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        a.set(int32_t(i), items[i]);
    return Variant(a);
}

} // namespace

// The two colours stand in the initializer list because makeButton, called from the body, already
// paints with lngLabelBackColor.
opt::opt(QWidget *parent)
    : QWidget(parent)
    , lngBackColor(vbWindowBackground)
    , lngLabelBackColor(vbButtonFace)
    , m_group(new QButtonGroup(this))
    , lst1(new QListWidget(this))
    , WLFrame1(new QGroupBox(this))
    , lbl1(new QLabel(QStringLiteral("Caption"), this))
    , shpCoverBottom(new QWidget(this))
    , shpCoverLeft(new QWidget(this))
{
    setObjectName(QStringLiteral("opt"));
    lst1->setObjectName(QStringLiteral("lst1"));
    WLFrame1->setObjectName(QStringLiteral("WLFrame1"));
    lbl1->setObjectName(QStringLiteral("lbl1"));
    shpCoverBottom->setObjectName(QStringLiteral("shpCoverBottom"));
    shpCoverLeft->setObjectName(QStringLiteral("shpCoverLeft"));
    placeDesigned(lst1, 0, 0, 1575, 255);
    placeDesigned(WLFrame1, 0, 0, 3855, 2535);
    placeDesigned(lbl1, 0, 0, 1000, 210);
    placeDesigned(shpCoverBottom, 480, 2280, 3495, 495);
    placeDesigned(shpCoverLeft, 120, 720, 375, 2055);
    // A plain child widget lets its parent show through. These three must paint their own
    // background, the covers above all, since they exist to hide what lies beneath them.
    for (QWidget *w : {static_cast<QWidget *>(lbl1), shpCoverBottom, shpCoverLeft})
        w->setAutoFillBackground(true);
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The arrangement decides what shows.
    for (QWidget *w : {static_cast<QWidget *>(lst1), static_cast<QWidget *>(WLFrame1),
                       static_cast<QWidget *>(lbl1), shpCoverBottom, shpCoverLeft})
        w->hide();
    // One button at most is on. allButtonsOff has to lift this for a moment to reach the state
    // with none on.
    m_group->setExclusive(true);
    // Button 0 exists from here on and is never removed. Arrange and LoadButtons read aopt[0]
    // without a check, and later buttons take its geometry as their pattern.
    QRadioButton *first = makeButton(0);
    placeDesigned(first, 120, 240, 3615, 255);
    first->hide();

    // A choice has its caption, display text and value under the same index in these three, so
    // they are always resized together.
    varList.resize(1);
    strDisplay.resize(1);
    varItemData.resize(1);
    // These setters colour and frame the child widgets, so they come after the widgets and button
    // 0 have been made.
    setLabelBackColor(vbButtonFace);
    setAppearance(1);
    setBackColor(vbWindowBackground);

    // currentRowChanged also fires for rows the code selects; fFilling tells those from the
    // user's. selectListRow calls ListClick itself instead.
    connect(lst1, &QListWidget::currentRowChanged, this, [this] {
        if (!fFilling)
            goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value "
                           "shows its own refusals",
                           [&] { ListClick(); });
    });
    // A double click in the list lands on its viewport, which the event filter does not watch, so
    // it is taken from the list's signal. Buttons and combo box report theirs in eventFilter.
    connect(lst1, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
    lst1->installEventFilter(this);
    // Focus moves between the children without the group itself getting a focus event, so entering
    // and leaving are read from the application's focus changes.
    connect(qApp, &QApplication::focusChanged, this, &opt::focusChanged);
}

opt::~opt()
{
    // Destroying a child that has the focus can make the application announce a focus change. The
    // connection must be gone before that, or focusChanged would run on a group whose own members
    // are already destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

void opt::announce(const QString &key) const
{
    UserControl::PropertyChanged(this, key);
}

// The button is appended to aopt, so i must be the number of buttons already there; otherwise its
// group id and its place in the array would differ.
QRadioButton *opt::makeButton(int32_t i)
{
    auto *b = new QRadioButton(this);
    b->setObjectName(QStringLiteral("aopt%1").arg(i));
    if (!aopt.empty())
        b->setGeometry(aopt[0]->geometry());
    m_group->addButton(b, i);
    aopt.push_back(b);
    b->installEventFilter(this);
    // In an exclusive group one click toggles two buttons, the old one off and the new one on; the
    // first is dropped here. The index is looked up at the click, so a button already taken out of
    // aopt does nothing.
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
        if (fFilling || !on)
            return;
        const auto at = std::find(aopt.begin(), aopt.end(), b);
        if (at != aopt.end())
            ButtonClick(int32_t(at - aopt.begin()));
    });
    setColor(b, QPalette::Window, lngLabelBackColor);
    return b;
}

// Out of range gives null instead of an error: turnButtonOn turns that into an error,
// ApplyItemToolTips ends its reading on it.
QRadioButton *opt::button(int32_t i) const
{
    return i >= 0 && i < int32_t(aopt.size()) ? aopt[size_t(i)] : nullptr;
}

// ---- arrangement ----

void opt::Arrange()
{
    // Collects the measures, lets OptionLayout work out a placement from them, then applies it in
    // the branch for the resulting mode. What is common to the modes (covers, label, focus)
    // follows after the switch.
    OptionLayout::Input in;
    in.width = width();
    in.height = height();
    in.labelAlign = lngLabelAlign;
    // Decided in twips, before rounding: at 15 twips to the pixel a width of 10 gives a label that
    // is wanted but 0 pixels wide.
    in.labelWanted = lngLabelWidth > 0;
    in.labelWidth = twipsFloorToPixelsX(lngLabelWidth);
    in.labelHeight = lbl1->height();
    in.minimumListWidth = twipsFloorToPixelsX(100);
    in.borderStyle = lngBorderStyle;
    in.appearance = lngAppearance;
    in.standardSize = fStandardSize;
    in.freeEditable = fFreeEditable;
    in.listCount = intListCount;
    in.buttonHeight = aopt[0]->height();
    in.comboHeight = cbo1 ? cbo1->height() : 0;
    OptionLayout::Placement p = OptionLayout::arrange(in);
    // The combo box is made when a layout first asks for it. Its height is unknown until then and
    // went in as 0, so the placement is worked out a second time with the real height.
    if (p.mode == OptionLayout::ComboMode && !cbo1) {
        goPastAndClear("a combo box that cannot be made leaves the list presentation", [&] { makeCombo(); });
        in.comboHeight = cbo1 ? cbo1->height() : 0;
        p = OptionLayout::arrange(in);
    }
    // The group sets its own height just while a form is being designed and standard size is on.
    // In user mode it keeps the height it was given.
    const bool designing = !UserControl::Ambient(this).UserMode && fStandardSize;
    // If the host resizes the group in answer, resizeEvent leads back into Arrange within this
    // call. The branches therefore set lngMode before calling it, so the inner pass does not fill
    // the presentation again.
    const auto setOwnHeight = [&](int32_t pixels) {
        if (Extender *e = UserControl::extenderOf(this))
            goPastAndClear("a host that refuses the height keeps the group in the height it has",
                           [&] { e->setHeight(pixelsToTwipsY(pixels)); });
    };

    // A negative label width means that the label keeps the one it has.
    if (p.labelWidth >= 0)
        lbl1->resize(p.labelWidth, lbl1->height());
    aopt[0]->move(aopt[0]->x(), p.firstButtonTop);

    switch (p.mode) {
    case OptionLayout::ButtonMode: {
        // Entered just when the presentation changes. lngMode has to be set first, because
        // setListCount and setValue act on the mode it names: buttons are loaded, then captioned,
        // then the stored value's button goes on.
        if (lngMode != OptionLayout::ButtonMode) {
            lngMode = OptionLayout::ButtonMode;
            goPastAndClear("buttons that cannot be made leave the ones already there",
                           [&] { setListCount(intListCount); });
            // Buttons take the caption as stored in varList, since a radio button handles
            // accelerator marks itself. The list and the combo box take the strDisplay form.
            for (int32_t i = 0; i < intListCount && i < int32_t(aopt.size()); ++i)
                goPastAndClear("a caption that does not read as text leaves the button without one",
                               [&] { aopt[size_t(i)]->setText(CStr(varList[size_t(i)])); });
            goPastAndClear("a value the buttons cannot show leaves none of them on; the value itself is kept",
                           [&] { setValue(m_value); });
        }
        if (designing)
            setOwnHeight(p.standardHeight);
        place(WLFrame1, p.frame);
        const int32_t buttonHeight = aopt[0]->height();
        // Both limits are needed: with no choices aopt still holds button 0, and if making buttons
        // failed there are fewer of them than choices.
        for (int32_t i = 0; i < int32_t(aopt.size()) && i < intListCount; ++i) {
            QRadioButton *b = aopt[size_t(i)];
            b->setGeometry(p.buttonLeft, OptionLayout::buttonTop(p, buttonHeight, i),
                           std::max(p.buttonWidth, 0), buttonHeight);
            b->show();
        }
        if (cbo1)
            cbo1->hide();
        lst1->hide();
        if (p.frameVisible) {
            WLFrame1->setFlat(lngAppearance == 0);
            setColor(WLFrame1, QPalette::Window, lngLabelBackColor);
            WLFrame1->show();
            // The frame fills the area behind the buttons; above them it would cover them and take
            // their clicks.
            WLFrame1->lower();
        } else {
            WLFrame1->hide();
        }
        break;
    }
    case OptionLayout::ListMode: {
        // The rows are filled anew before the value is shown, because letList updates just the
        // widget of the current mode and the list may hold old texts.
        if (lngMode != OptionLayout::ListMode) {
            lngMode = OptionLayout::ListMode;
            fillRows(false);
            goPastAndClear("a value the list cannot show leaves no row selected; the value itself is kept",
                           [&] { setValue(m_value); });
        }
        place(lst1, p.list);
        if (designing)
            setOwnHeight(p.standardHeight);
        if (p.coversVisible) {
            place(shpCoverLeft, p.coverLeft);
            place(shpCoverBottom, p.coverBottom);
        }
        if (cbo1)
            cbo1->hide();
        WLFrame1->hide();
        for (QRadioButton *b : aopt)
            b->hide();
        lst1->show();
        break;
    }
    case OptionLayout::ComboMode: {
        // Without a combo box lngMode keeps its former value, so this filling is not taken as
        // done. The next Arrange that wants the combo box tries to make it again.
        if (lngMode != OptionLayout::ComboMode && cbo1) {
            lngMode = OptionLayout::ComboMode;
            fillRows(true);
            goPastAndClear("a value the combo box cannot show leaves it empty; the value itself is kept",
                           [&] { setValue(m_value); });
        }
        if (cbo1) {
            // The combo box keeps its own height; the layout was worked out around it and sets
            // just position and width.
            cbo1->setGeometry(p.combo.left, p.combo.top, std::max(p.combo.width, 0), cbo1->height());
            if (QLineEdit *edit = cbo1->lineEdit())
                edit->deselect();
        }
        if (p.markerVisible) {
            goPastAndClear("a marker that cannot be made leaves the combo box unmarked", [&] {
                // The marker is made at its first use and kept, hidden, for later arrangements.
                if (!ppt1) {
                    ppt1 = new ppt(this);
                    ppt1->setObjectName(QStringLiteral("ppt1"));
                }
                place(ppt1, p.marker);
                ppt1->setBorderStyle(lngBorderStyle);
                ppt1->Box(float(p.markerBox.left), float(p.markerBox.top), float(p.markerBox.width),
                          float(p.markerBox.height));
                ppt1->setBackColor(lngLabelBackColor);
                ppt1->show();
                ppt1->raise();
            });
        } else if (ppt1) {
            ppt1->hide();
        }
        if (designing)
            setOwnHeight(p.standardHeight);
        lst1->hide();
        WLFrame1->hide();
        for (QRadioButton *b : aopt)
            b->hide();
        if (cbo1)
            cbo1->show();
        if (ppt1 && p.markerVisible)
            ppt1->raise();
        break;
    }
    // The layout found no arrangement: the presentation's widgets stay as they are, while the
    // covers, the label and the focus target below are still brought up to date.
    case OptionLayout::NotArranged:
        break;
    }

    if (ppt1 && p.mode != OptionLayout::ComboMode)
        ppt1->hide();
    // The covers hide parts of the area in list mode alone. They are raised after the list has
    // been shown and placed, as they work by lying on top of it.
    const bool covers = p.mode == OptionLayout::ListMode && p.coversVisible;
    shpCoverLeft->setVisible(covers);
    shpCoverBottom->setVisible(covers);
    if (covers) {
        shpCoverLeft->raise();
        shpCoverBottom->raise();
    }
    lbl1->setVisible(p.labelVisible);
    lbl1->raise();
    // The focus given to the group goes to what shows the choices.
    QWidget *focusTarget = lst1;
    // With no button on, ListIndex gives -1 and the focus goes to button 0, which always exists.
    if (p.mode == OptionLayout::ButtonMode)
        focusTarget = aopt[size_t(std::max<int32_t>(ListIndex(), 0))];
    else if (p.mode == OptionLayout::ComboMode && cbo1)
        focusTarget = cbo1;
    setFocusProxy(focusTarget);
    // From now on a changed label or size setting may arrange the group again at once, see
    // RearrangeIfArranged.
    fArranged = true;
    Err().Clear();
}

void opt::ResizeHandling()
{
    // With a host its word on visibility counts. Without one isHidden is asked, not isVisible: a
    // group whose parent window is not shown yet is not hidden and is arranged all the same.
    Extender *e = UserControl::extenderOf(this);
    const bool visible = e ? e->Visible() : !isHidden();
    if (visible)
        Arrange();
}

void opt::RearrangeIfArranged()
{
    // Before the first arrangement a property setter, such as those called by ReadProperties, just
    // stores its value; the first Arrange then reads it.
    if (fArranged)
        ResizeHandling();
}

void opt::Refresh()
{
    ResizeHandling();
    update();
}

void opt::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A spontaneous show event comes from the window system, as when a window is restored from its
    // icon. Nothing in the group has changed then.
    if (e->spontaneous())
        return;
    Extender *ext = UserControl::extenderOf(this);
    // The host's tip goes first; an empty one falls back to the group's own text, so that showing
    // the group does not wipe a tip set earlier.
    const QString tip = ext ? ext->ToolTipText() : strToolTipText;
    goPastAndClear("a tip the control cannot take keeps its former one",
                   [&] { setToolTipText(tip.isEmpty() ? strToolTipText : tip); });
    // Called directly, past the visibility test of ResizeHandling, since the group is just being
    // shown.
    Arrange();
}

void opt::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    ResizeHandling();
}

// Makes the combo box hidden and empty. Arrange fills and shows it, and it is kept when the
// presentation changes.
void opt::makeCombo()
{
    auto *combo = new OptionCombo(this);
    combo->setObjectName(QStringLiteral("cbo1"));
    combo->setEditable(true);
    // Typed text must not become a row, or the rows would no longer match the arrays. Qt's
    // completer is switched off because ComboTextChange does the completing.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setMaxVisibleItems(16);
    combo->hide();
    cbo1 = combo;
    combo->installEventFilter(this);
    QLineEdit *edit = combo->lineEdit();
    // Keys reach the edit field as well as the combo box, so both are watched.
    edit->installEventFilter(this);
    // activated comes from the user's choice and not from setCurrentIndex, and it also comes when
    // the same row is chosen again.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, edit] {
        if (fFilling)
            return;
        goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value "
                       "shows its own refusals",
                       [&] { ComboClick(); });
        // The choice reads from its beginning in a box narrower than its label ("Primary", not "mary").
        edit->setCursorPosition(0);
    });
    // textEdited comes with the user's edits and not with setEditText, so the completion written
    // by selectComboRow does not set off another round.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (!fFilling)
            goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value "
                           "shows its own refusals",
                           [&] { ComboTextChange(); });
    });
    // As a new combo box takes them from the control.
    combo->locked = fLocked;
    edit->setReadOnly(fLocked);
    setColor(combo, QPalette::Base, fLocked ? lngLabelBackColor : lngBackColor);
    setColor(edit, QPalette::Base, fLocked ? lngLabelBackColor : lngBackColor);
    combo->setToolTip(strToolTipText);
}

// Fills from strDisplay and leaves nothing chosen; the caller shows the value afterwards.
// strDisplay must hold at least intListCount entries.
void opt::fillRows(bool combo)
{
    fFilling = true;
    if (combo && cbo1) {
        cbo1->clear();
        for (int32_t i = 0; i < intListCount; ++i)
            cbo1->addItem(strDisplay[size_t(i)]);
        // Adding the first row to an empty combo box makes that row current. This takes the choice
        // back, so that no value seems chosen which is not.
        cbo1->setCurrentIndex(-1);
        cbo1->setEditText(QString());
    } else if (!combo) {
        lst1->clear();
        for (int32_t i = 0; i < intListCount; ++i)
            lst1->addItem(strDisplay[size_t(i)]);
    }
    fFilling = false;
}

// Brings the loaded buttons to n, counting from lngHighestButton. From one button to n = 3,
// buttons 1 and 2 are made and lngHighestButton becomes 2; back to n = 1, buttons 2 and 1 go, in
// that order.
void opt::LoadButtons(int32_t n)
{
    const int32_t buttonHeight = aopt[0]->height();
    for (int32_t i = lngHighestButton + 1; i < n; ++i) {
        // After n = 0 lngHighestButton is -1 while button 0 is still in aopt. The loop then starts
        // at 0 and takes that button again instead of making a second one.
        QRadioButton *b = i < int32_t(aopt.size()) ? aopt[size_t(i)] : makeButton(i);
        // The tips are given out again so that the button just made gets its own one.
        goPastAndClear("a tip the control cannot take keeps its former one",
                       [&] { setToolTipText(strToolTipText); });
        // A plain stack below button 0: with its top at 16 and a height of 17, button 2 stands at
        // 50. Arrange sets the final places.
        b->setGeometry(aopt[0]->x(), i * buttonHeight + aopt[0]->y(), aopt[0]->width(), buttonHeight);
        setColor(b, QPalette::Window, lngLabelBackColor);
        b->show();
        b->raise();
    }
    // Runs from the highest down, so that erasing one entry does not move those still to be
    // removed.
    for (int32_t i = lngHighestButton; i >= n && i >= 0; --i) {
        if (i >= int32_t(aopt.size()))
            continue;
        QRadioButton *b = aopt[size_t(i)];
        b->hide();
        // Button 0 is the array's designed element: it stays, hidden.
        if (i > 0) {
            fFilling = true;
            m_group->removeButton(b);
            fFilling = false;
            aopt.erase(aopt.begin() + i);
            // Deleted from the event loop, not here: this can run inside a handler called from the
            // button's own signal, which must still return to a living object.
            b->deleteLater();
        }
    }
    lngHighestButton = n - 1;
}

// ---- choices ----

void opt::setListCount(int32_t n)
{
    // The upper limit is 32767, the largest number intListCount can hold.
    if (n < 0 || n > INT16_MAX)
        raiseError(vbErr::InvalidPropertyValue);
    // Shrinking drops the last choices with their values. Growing adds choices without caption or
    // value, which letList and letItemData fill later.
    varList.resize(size_t(n));
    strDisplay.resize(size_t(n));
    varItemData.resize(size_t(n));
    switch (lngMode) {
    case OptionLayout::ButtonMode:
        goPastAndClear("buttons that cannot be made leave the ones already there", [&] { LoadButtons(n); });
        break;
    case OptionLayout::ListMode:
        fFilling = true;
        // New rows are empty until letList writes their texts.
        while (lst1->count() < n)
            lst1->addItem(QString());
        // takeItem hands the item over to the caller, who has to delete it.
        while (lst1->count() > n)
            delete lst1->takeItem(lst1->count() - 1);
        fFilling = false;
        break;
    case OptionLayout::ComboMode:
        if (cbo1) {
            fFilling = true;
            while (cbo1->count() < n)
                cbo1->addItem(QString());
            while (cbo1->count() > n)
                cbo1->removeItem(cbo1->count() - 1);
            fFilling = false;
        }
        break;
    default:
        break;
    }
    // Set after the widgets, so while buttons are being loaded intListCount still holds the former
    // count.
    intListCount = int16_t(n);
    announce(QStringLiteral("List"));
    announce(QStringLiteral("ItemData"));
    announce(QStringLiteral("ListCount"));
}

// A negative index asks for the whole list: a zero-based array of intListCount strings. One
// caption is checked against the array, and an index beyond it is an error.
Variant opt::List(int32_t Index) const
{
    if (Index >= 0) {
        if (Index >= int32_t(varList.size()))
            raiseError(vbErr::SubscriptOutOfRange);
        return Variant(CStr(varList[size_t(Index)]));
    }
    std::vector<Variant> all;
    for (int32_t i = 0; i < intListCount; ++i)
        all.emplace_back(CStr(varList[size_t(i)]));
    return arrayOf(all, vbString);
}

void opt::letList(int32_t Index, const Variant &v)
{
    // Writes one choice in both forms, as given and as StripAccelerators returns it, and passes it
    // on to the widget of the current mode alone. The other widgets get it from Arrange when their
    // mode comes.
    const auto store = [this](int32_t i, const Variant &caption) {
        if (i >= int32_t(varList.size()))
            raiseError(vbErr::SubscriptOutOfRange);
        varList[size_t(i)] = caption;
        strDisplay[size_t(i)] = OptionChoices::StripAccelerators(CStr(caption));
        if (lngMode == OptionLayout::ButtonMode && i < int32_t(aopt.size()))
            aopt[size_t(i)]->setText(CStr(caption));
        else if (lngMode == OptionLayout::ListMode && i < lst1->count())
            lst1->item(i)->setText(strDisplay[size_t(i)]);
        else if (lngMode == OptionLayout::ComboMode && cbo1 && i < cbo1->count())
            cbo1->setItemText(i, strDisplay[size_t(i)]);
    };
    // A single caption is announced inside the guard, so the host hears of it when it was stored
    // and not when it was refused.
    if (Index >= 0) {
        goPastAndClear("a caption that does not read as text keeps the former one", [&] {
            store(Index, v);
            announce(QStringLiteral("List"));
        });
        return;
    }
    goPastAndClear("the captions that fit are kept, and the host hears of them", [&] {
        if (!v.isArray())
            raiseError(vbErr::TypeMismatch);
        // The source may have any lower bound: k counts the choices from 0 while i runs through
        // the array, so an array from 1 to 3 fills choices 0 to 2. With more elements than
        // choices, the first surplus one ends the copying and those before it stay.
        const SafeArray &a = v.arrayValue();
        if (a.isAllocated())
            for (int32_t i = a.lbound(), k = 0; i <= a.ubound(); ++i, ++k)
                store(k, a.at(i));
    });
    announce(QStringLiteral("List"));
}

Variant opt::ItemData(int32_t Index) const
{
    if (Index >= 0) {
        if (Index >= int32_t(varItemData.size()))
            raiseError(vbErr::SubscriptOutOfRange);
        return varItemData[size_t(Index)];
    }
    return arrayOf(varItemData, vbVariant);
}

// Takes one value, or an array for a negative index, as letList does. The shown choice is not
// looked up again here; that happens at the next setValue.
void opt::letItemData(int32_t Index, const Variant &v)
{
    goPastAndClear("an item value out of the list's range is not kept", [&] {
        if (Index >= 0) {
            if (Index >= int32_t(varItemData.size()))
                raiseError(vbErr::SubscriptOutOfRange);
            varItemData[size_t(Index)] = v;
        } else {
            if (!v.isArray())
                raiseError(vbErr::TypeMismatch);
            const SafeArray &a = v.arrayValue();
            if (a.isAllocated())
                for (int32_t i = a.lbound(), k = 0; i <= a.ubound(); ++i, ++k) {
                    if (k >= int32_t(varItemData.size()))
                        raiseError(vbErr::SubscriptOutOfRange);
                    varItemData[size_t(k)] = a.at(i);
                }
        }
        // Inside the guard, unlike in letList: an array with surplus elements fills the choices
        // there are but is not announced.
        announce(QStringLiteral("ItemData"));
    });
}

// The captions as they are shown, in the array form OptionsLookup takes. ListIndex and setText
// look a text up in them.
Variant opt::displayArray() const
{
    std::vector<Variant> texts;
    for (int32_t i = 0; i < intListCount; ++i)
        texts.emplace_back(strDisplay[size_t(i)]);
    return arrayOf(texts, vbVariant);
}

// Gives the place of the value among the first intListCount item values; callers read a negative
// result as no such choice. varItemData must not be shorter than intListCount.
int32_t opt::FindValueIndex(const Variant &v) const
{
    std::vector<Variant> values(varItemData.begin(), varItemData.begin() + intListCount);
    return basPimGrid::OptionsLookup(v, arrayOf(values, vbVariant));
}

// ---- value and selection ----

void opt::turnButtonOn(int32_t i)
{
    QRadioButton *b = button(i);
    if (!b)
        raiseError(vbErr::SubscriptOutOfRange);
    // A button already on makes no click and no Change. This also ends the loop that runs from
    // ButtonClick through setValue back to here.
    if (b->isChecked())
        return;
    // The toggled signal is muted and ButtonClick called by hand, so that the click is handled
    // once.
    fFilling = true;
    b->setChecked(true);
    fFilling = false;
    ButtonClick(i);
}

void opt::allButtonsOff()
{
    fFilling = true;
    // In an exclusive group the checked button refuses to go off, so exclusiveness is lifted while
    // the buttons are cleared.
    m_group->setExclusive(false);
    for (QRadioButton *b : aopt)
        b->setChecked(false);
    m_group->setExclusive(true);
    fFilling = false;
}

// ListClick runs once for each call, even when the row was current already and the list would send
// no signal. A negative i leaves no row selected.
void opt::selectListRow(int32_t i)
{
    fFilling = true;
    lst1->setCurrentRow(i);
    if (i < 0)
        lst1->clearSelection();
    fFilling = false;
    ListClick();
}

void opt::selectComboRow(int32_t i)
{
    if (!cbo1)
        return;
    fFilling = true;
    cbo1->setCurrentIndex(i);
    // The text is set on its own, because with no row the edit field should be empty instead of
    // keeping the last text.
    cbo1->setEditText(i >= 0 && i < cbo1->count() ? cbo1->itemText(i) : QString());
    fFilling = false;
    // ComboClick marks the value as changed by the user even when the code chose the row. setValue
    // clears those marks after it has come through here.
    ComboClick();
}

void opt::setVarType(int32_t varType)
{
    // The type is stored first and stays even when the conversion fails; setValue is then not
    // reached and m_value keeps its content.
    m_varType = varType;
    goPastAndClear("a value the new type cannot hold keeps the former one shown",
                   [&] { setValue(GivenValue(m_value, m_varType, true, m_varOriginal)); });
}

// Free text typed into the combo box is stored in m_value at each stroke without a Change. This
// sends the one Change for it; without pending text nothing is sent.
void opt::CommitValue()
{
    m_fValueChanged = false;
    // The mark is cleared before the signal goes out, so a handler that commits again finds
    // nothing pending and does not send a second Change.
    if (!std::exchange(m_fTypedPending, false))
        return;
    emit Change();
}

void opt::setValue(const Variant &v)
{
    // Stored before anything is shown, because ButtonClick without the focus goes back to m_value
    // and must find the new value there. Before the first arrangement storing is all that happens;
    // Arrange shows the value later.
    m_value = v;
    const int32_t hit = FindValueIndex(v);
    switch (lngMode) {
    case OptionLayout::ButtonMode:
        if (hit >= 0)
            goPastAndClear("a button that cannot be turned on leaves none on; the value itself is kept",
                           [&] { turnButtonOn(hit); });
        else
            allButtonsOff();
        break;
    case OptionLayout::ListMode:
        // A free value that is no choice leaves the list's current row alone, since selecting none
        // would make ListClick replace the value.
        if (hit >= 0 || !fFreeEditable)
            goPastAndClear("a row that cannot be selected leaves none selected; the value itself is kept",
                           [&] { selectListRow(hit); });
        break;
    case OptionLayout::ComboMode:
        if (hit >= 0 || !fFreeEditable) {
            goPastAndClear("a row that cannot be selected leaves none selected; the value itself is kept",
                           [&] { selectComboRow(hit); });
        } else if (cbo1) {
            // A value of its own shows as its text, not as the choice the record before had.
            fFilling = true;
            cbo1->setCurrentIndex(-1);
            goPastAndClear("a value without a text shows an empty combo box; the value itself is kept",
                           [&] { cbo1->setEditText(v.isNull() || v.isEmpty() ? QString() : CStr(v)); });
            fFilling = false;
        }
        break;
    default:
        break;
    }
    // Cleared last: the click handlers called above set these marks, but a value set by code is
    // not an edit of the user's.
    fUserChanged = false;
    m_fValueChanged = false;
    m_fTypedPending = false;
    Err().Clear();
    announce(QStringLiteral("Value"));
}

// The way to the index depends on the presentation, and -1 stands for no choice. Before the first
// arrangement it comes from the stored value.
int16_t opt::ListIndex() const
{
    switch (lngMode) {
    case OptionLayout::ButtonMode:
        for (int32_t i = 0; i < int32_t(aopt.size()) && i < intListCount; ++i)
            if (aopt[size_t(i)]->isChecked())
                return int16_t(i);
        return -1;
    case OptionLayout::ListMode:
        return int16_t(lst1->currentRow());
    case OptionLayout::ComboMode:
        // Looks up the shown text instead of the current row, so a text typed in full counts as
        // its choice. Two choices with the same caption cannot be told apart this way.
        return cbo1 ? int16_t(basPimGrid::OptionsLookup(Variant(cbo1->currentText()), displayArray())) : -1;
    default:
        return int16_t(FindValueIndex(m_value));
    }
}

void opt::setListIndex(int32_t i)
{
    switch (lngMode) {
    case OptionLayout::ButtonMode:
        if (i >= 0) {
            goPastAndClear("an index out of the list leaves the buttons as they are", [&] {
                if (i >= intListCount)
                    raiseError(vbErr::SubscriptOutOfRange);
                // The value goes in before the button goes on. Without the focus, or while locked,
                // ButtonClick calls setValue with m_value; with the old value still there it would
                // turn the old button on again.
                m_value = varItemData[size_t(i)];
                emit Change();
                turnButtonOn(i);
            });
        } else {
            // No choice: the buttons go off, the value stays and nothing changed.
            allButtonsOff();
        }
        break;
    case OptionLayout::ListMode:
        goPastAndClear("an index out of the list leaves the rows as they are",
                       [&] { selectListRow(i < intListCount ? i : -1); });
        break;
    case OptionLayout::ComboMode:
        goPastAndClear("an index out of the list leaves the rows as they are",
                       [&] { selectComboRow(i < intListCount ? i : -1); });
        break;
    default:
        // No presentation exists yet, so the value is set directly; an index out of the list gives
        // an empty value.
        goPastAndClear("an index out of the list leaves the value as it is", [&] {
            setValue(i >= 0 && i < intListCount ? varItemData[size_t(i)] : Variant());
            emit Change();
        });
        break;
    }
    Err().Clear();
}

QString opt::Text() const
{
    // With free editing the text is the value itself, otherwise the display text of the chosen
    // choice. A value that does not convert to text reads as empty instead of raising an error.
    try {
        if (fFreeEditable)
            return m_value.isNull() || m_value.isEmpty() ? QString() : CStr(m_value);
        const int32_t i = ListIndex();
        return i >= 0 && i < intListCount ? strDisplay[size_t(i)] : QString();
    } catch (const ComError &) {
        Err().Clear();
        return QString();
    }
}

void opt::setText(const QString &s)
{
    // Without free editing the text must be the caption of a choice; it is looked up among the
    // display texts, and its index is set.
    if (!fFreeEditable) {
        setListIndex(basPimGrid::OptionsLookup(Variant(s), displayArray()));
        return;
    }
    m_value = Variant(s);
    if (lngMode == OptionLayout::ListMode) {
        // The list can show the text just when a row has exactly that caption; otherwise no row is
        // current, and m_value holds the text all the same.
        const QList<QListWidgetItem *> found = lst1->findItems(s, Qt::MatchExactly);
        fFilling = true;
        lst1->setCurrentRow(found.isEmpty() ? -1 : lst1->row(found.first()));
        fFilling = false;
    } else if (lngMode == OptionLayout::ComboMode && cbo1) {
        fFilling = true;
        cbo1->setEditText(s);
        fFilling = false;
        // The text is treated as if typed, so it may be completed to a choice, whose value then
        // replaces the text in m_value.
        ComboTextChange();
    }
    emit Change();
}

// ---- the presentations' handlers ----

void opt::ButtonClick(int32_t i)
{
    // Turning buttons on in a Change handler, or in setValue below, leads back here. The inner
    // call is ignored, so one click is handled once.
    if (fClickGuard)
        return;
    fClickGuard = true;
    goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value shows "
                   "its own refusals",
                   [&] {
                       // A user's click gives the button the focus before it is handled. Without
                       // the focus the call comes from code, and m_value, already set by the
                       // caller, stays the one that counts.
                       if (!fHasFocus || fLocked) {
                           // Undoes the click: the stored value's button comes back on.
                           setValue(m_value);
                       } else {
                           m_value = varItemData.at(size_t(i));
                           // Marks the value as changed by the user; CommitValue and setValue take
                           // the mark back.
                           m_fValueChanged = true;
                           emit Change();
                       }
                   });
    fClickGuard = false;
}

void opt::ListClick()
{
    // Row i stands for varItemData[i]. With no row current a value becomes Null, except that an
    // Empty one stays Empty. Change is sent without comparing the old and new values, unlike in
    // ComboClick.
    const int32_t i = lst1->currentRow();
    if (i >= 0 && i < int32_t(varItemData.size())) {
        m_value = varItemData[size_t(i)];
        m_fValueChanged = true;
        emit Change();
    } else if (i < 0 && !m_value.isEmpty()) {
        m_value = Variant::null();
        m_fValueChanged = true;
        emit Change();
    }
}

void opt::ComboClick()
{
    const int32_t i = cbo1->currentIndex();
    if (i >= 0 && i < int32_t(varItemData.size())) {
        // Choosing the row whose value is already stored sends no Change, though the marks at the
        // end are set all the same.
        if (!basPimGrid::VariantEquals(m_value, varItemData[size_t(i)])) {
            m_value = varItemData[size_t(i)];
            emit Change();
        }
    } else if (i < 0 && fLocked) {
        // The cast holds because makeCombo, the one place that sets cbo1, makes an OptionCombo.
        // The lock is lifted just while the box is emptied.
        auto *combo = static_cast<OptionCombo *>(cbo1.data());
        combo->locked = false;
        fFilling = true;
        cbo1->setCurrentIndex(-1);
        cbo1->setEditText(QString());
        fFilling = false;
        combo->locked = true;
    }
    // Set on each way through, with or without a new value: ComboValidate checks the box on
    // leaving just when this mark is on.
    fUserChanged = true;
    m_fValueChanged = true;
}

void opt::ComboTextChange()
{
    // Decides what an edit means. A text that completes to a choice selects it; another text
    // becomes the value itself when free editing is on; otherwise the stored choice comes back
    // with a beep.
    const QString s = cbo1->currentText();
    // Where the typed text is a value of its own, an emptied text is the empty value, not the first
    // choice (every text begins with the empty one): the person who clears the field sees it cleared.
    if (s.isEmpty() && fFreeEditable) {
        fFilling = true;
        cbo1->setCurrentIndex(-1);
        fFilling = false;
        m_value = Variant(s);
        m_fValueChanged = true;
        m_fTypedPending = true;
        return;
    }
    QStringList texts;
    for (int32_t i = 0; i < intListCount; ++i)
        texts << strDisplay[size_t(i)];
    const int32_t i = OptionChoices::CompletionIndex(texts, s);
    if (i >= 0) {
        // This may send Change at once through ComboClick, whereas free text waits for
        // CommitValue. If "Pri" completes to "Primary", the box shows the whole word and the four
        // characters from position 3, "mary", are selected.
        selectComboRow(i);
        // The completed rest selected, so that further typing replaces it.
        if (QLineEdit *edit = cbo1->lineEdit())
            edit->setSelection(int(s.size()), std::max<int>(0, int(edit->text().size() - s.size())));
        return;
    }
    if (fFreeEditable) {
        // Stored at each stroke so that reading the value gives the current text, but marked as
        // pending, so that Change comes once and not per character.
        m_value = Variant(s);
        m_fValueChanged = true;
        m_fTypedPending = true;
        return;
    }
    // Looks for the choice of the value held before this edit, as m_value has not been touched on
    // this path.
    const int32_t stored = FindValueIndex(m_value);
    if (stored < 0 && cbo1->currentIndex() < 0) {
        // No choice to go back to: the typed text stays for the user to mend, and leaving refuses it.
        ComboClick();
    } else {
        selectComboRow(stored);
    }
    Beep();
}

bool opt::ComboKeyDown(int16_t &KeyCode)
{
    // Handles Backspace on a completed text; any other key, or Backspace without a selection, goes
    // on to the edit field.
    if (KeyCode != vk::Back)
        return false;
    QLineEdit *edit = cbo1->lineEdit();
    if (!edit || edit->selectedText().isEmpty())
        return false;
    const int start = edit->selectionStart();
    if (start >= 1) {
        fFilling = true;
        // With "Primary" shown and "mary" selected, start is 3 and "Pr" remains. Plain Backspace
        // would remove just "mary", and "Pri" would be completed again at once, so the user could
        // never get back past it.
        cbo1->setEditText(edit->text().left(start - 1));
        fFilling = false;
        goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value "
                       "shows its own refusals",
                       [&] { ComboTextChange(); });
    }
    // The completed rest and the last typed character go in one stroke.
    KeyCode = 0;
    return true;
}

bool opt::ComboValidate()
{
    // True means that the focus may not leave. A box the user has not touched, or whose text is
    // the caption of a choice, is let go at once.
    if (!fUserChanged || ListIndex() != -1)
        return false;
    // One more attempt to complete the text or bring the stored choice back. After it, free text
    // is accepted as it stands.
    goPastAndClear("a failure must not escape a Qt signal; the Change handler that writes the value shows "
                   "its own refusals",
                   [&] { ComboTextChange(); });
    if (fFreeEditable || ListIndex() != -1)
        return false;
    // The first and second attempts to leave with an unknown text are refused with a beep. The
    // third resets the counter, shows the stored value again and lets the focus go, so the user is
    // not caught in the field.
    ++intInvalidLeaves;
    if (intInvalidLeaves < 3) {
        Beep();
        return true;
    }
    intInvalidLeaves = 0;
    goPastAndClear("a value the presentation cannot show leaves it empty; the value itself is kept",
                   [&] { setValue(m_value); });
    return false;
}

// ---- focus, keys and mouse ----

bool opt::inside(const QWidget *w) const
{
    // Climbs the chain of parents, which also crosses window borders, so a popup belonging to one
    // of the children counts as inside. The group counts as inside itself.
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void opt::focusChanged(QWidget *old, QWidget *now)
{
    // No new focus widget means that the application has lost the focus. The group then counts as
    // still having it, and the combo box is not checked.
    if (!now)
        return;
    const auto inCombo = [this](const QWidget *w) {
        return cbo1 && w && (w == cbo1 || cbo1->isAncestorOf(w));
    };
    // Setting the focus back changes the focus again and leads back here; fValidating keeps that
    // inner call from checking a second time. A combo box hidden by a change of presentation is
    // not checked.
    if (!fValidating && inCombo(old) && !inCombo(now) && cbo1->isVisible()) {
        fValidating = true;
        const bool refused = ComboValidate();
        if (refused)
            cbo1->setFocus(Qt::OtherFocusReason);
        fValidating = false;
        // The focus is back in the combo box, so fHasFocus must not be cleared for the widget that
        // lost it again.
        if (refused)
            return;
    }
    const bool in = inside(now);
    if (in && !fHasFocus) {
        fHasFocus = true;
        // The start goes first: moving the cursor drops a selection, and setSelLength counts from
        // the start it finds. fHasFocus keeps this to the entry into the group, not each move
        // within it.
        goPastAndClear("a presentation without text has no selection to put back",
                       [&] { setSelStart(lngSelStart); });
        goPastAndClear("a presentation without text has no selection to put back",
                       [&] { setSelLength(lngSelLength); });
    } else if (!in) {
        fHasFocus = false;
    }
}

int32_t opt::SelStart() const
{
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit()) {
        const QLineEdit *edit = cbo1->lineEdit();
        // A line edit has no selection start while nothing is selected, so the cursor position
        // stands in for it.
        return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    }
    // Outside the combo box no text can be selected; the last number set is given back and is
    // tried at the next entry into the group.
    return lngSelStart;
}

void opt::setSelStart(int32_t start)
{
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit()) {
        if (start < 0)
            raiseError(vbErr::InvalidPropertyValue);
        QLineEdit *edit = cbo1->lineEdit();
        // A start behind the end is cut to it: 20 in a text of 7 characters becomes 7. The
        // position reached is read back, so lngSelStart holds what is shown.
        edit->setCursorPosition(std::min<int>(start, int(edit->text().size())));
        lngSelStart = SelStart();
        return;
    }
    lngSelStart = start;
}

int32_t opt::SelLength() const
{
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit())
        return int32_t(cbo1->lineEdit()->selectedText().size());
    return lngSelLength;
}

void opt::setSelLength(int32_t length)
{
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit()) {
        if (length < 0)
            raiseError(vbErr::InvalidPropertyValue);
        QLineEdit *edit = cbo1->lineEdit();
        const int start = SelStart();
        // Cut to the rest of the text: with 7 characters and the start at 3, a length of 10
        // selects 4.
        edit->setSelection(start, std::min<int>(length, int(edit->text().size()) - start));
        lngSelLength = SelLength();
        return;
    }
    lngSelLength = length;
}

QString opt::SelText() const
{
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit())
        return cbo1->lineEdit()->selectedText();
    return QString();
}

void opt::setSelText(const QString &text)
{
    // Replaces the selected text, or inserts at the cursor when nothing is selected. In the other
    // presentations nothing happens.
    if (lngMode == OptionLayout::ComboMode && cbo1 && cbo1->lineEdit())
        cbo1->lineEdit()->insert(text);
}

bool opt::previewKey(QEvent *e)
{
    // Offers a key to the group's own listeners first; true means that it is swallowed. The
    // signals pass the code by reference, and a listener swallows the key by setting it to 0. Any
    // other change to the code has no effect, as the Qt event itself stays the same.
    auto *k = static_cast<QKeyEvent *>(e);
    int16_t keyCode = int16_t(vkFromKeyEvent(k));
    int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
    if (e->type() == QEvent::KeyRelease) {
        if (keyCode != 0)
            emit KeyUp(keyCode, shift);
        // The code is 0 here for a key without a code as well as for one a listener swallowed.
        // Asking the event again tells them apart, and just the second kind is stopped.
        return keyCode == 0 && vkFromKeyEvent(k) != 0;
    }
    if (keyCode != 0) {
        emit KeyDown(keyCode, shift);
        if (keyCode == 0)
            return true;
    }
    // KeyPress follows KeyDown and is sent just for keys that give a character. If KeyDown
    // swallowed the key, it is not sent.
    int16_t ascii = keyAsciiOf(k);
    if (ascii != 0) {
        emit KeyPress(ascii);
        if (ascii == 0)
            return true;
    }
    return false;
}

bool opt::eventFilter(QObject *watched, QEvent *e)
{
    const bool isCombo = cbo1 && (watched == cbo1 || watched == cbo1->lineEdit());
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The combo box hands its keys to its edit field directly, past this filter: each stroke is
        // seen once.
        if (previewKey(e))
            return true;
        if (isCombo && e->type() == QEvent::KeyPress) {
            // Read anew from the event, because previewKey keeps its copy to itself. ComboKeyDown
            // comes after the listeners, so they can stop a Backspace before it edits the text.
            int16_t keyCode = int16_t(vkFromKeyEvent(static_cast<QKeyEvent *>(e)));
            bool swallowed = false;
            goPastAndClear("a key the combo box fails on goes to it unhandled; a failure must not escape the "
                           "event filter",
                           [&] { swallowed = ComboKeyDown(keyCode); });
            return swallowed;
        }
        return false;
    }
    case QEvent::FocusIn:
        if (watched == lst1) {
            // The list makes its first row current when it takes the focus without one: no choice.
            const int before = lst1->currentRow();
            // The list gets the event here, with its signals muted, so that the row it makes
            // current can be taken back before ListClick hears of it. Returning true then keeps
            // the event from reaching the list a second time.
            fFilling = true;
            // event is protected in the list's class but public in QObject, hence the cast; being
            // virtual, the list's own version still runs.
            static_cast<QObject *>(lst1)->event(e);
            if (before < 0 && lst1->currentRow() >= 0) {
                lst1->setCurrentRow(-1);
                lst1->clearSelection();
            }
            fFilling = false;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (isCombo || qobject_cast<QRadioButton *>(watched))
            emit DblClick();
        // Not swallowed: the button or the combo box still handles the double click itself.
        return false;
    default:
        return QWidget::eventFilter(watched, e);
    }
}

namespace {

void mouseArgs(QMouseEvent *e, int16_t &button, int16_t &shift, float &x, float &y)
{
    // A move event names no single button, so the buttons held down are taken; a press or release
    // gives the one that caused it.
    button = mouseButton(e->type() == QEvent::MouseMove ? e->buttons() : e->button());
    shift = int16_t(shiftFromModifiers(e->modifiers()));
    x = float(e->position().x());
    y = float(e->position().y());
}

} // namespace

// Mouse events arrive here when no child widget has taken them. The position counts from the
// group's own corner.
void opt::mousePressEvent(QMouseEvent *e)
{
    int16_t button, shift;
    float x, y;
    mouseArgs(e, button, shift, x, y);
    emit MouseDown(button, shift, x, y);
}

void opt::mouseMoveEvent(QMouseEvent *e)
{
    int16_t button, shift;
    float x, y;
    mouseArgs(e, button, shift, x, y);
    emit MouseMove(button, shift, x, y);
}

void opt::mouseReleaseEvent(QMouseEvent *e)
{
    int16_t button, shift;
    float x, y;
    mouseArgs(e, button, shift, x, y);
    emit MouseUp(button, shift, x, y);
}

// ---- appearance ----

void opt::setBackColor(int32_t color)
{
    lngBackColor = color;
    // While the group is locked the new colour is just stored; the fields keep the label colour,
    // and setLocked(false) brings this one out.
    const int32_t shown = fLocked ? lngLabelBackColor : color;
    goPastAndClear("a widget that takes no colour keeps its own",
                   [&] { setColor(lst1, QPalette::Base, shown); });
    if (cbo1) {
        goPastAndClear("a widget that takes no colour keeps its own",
                       [&] { setColor(cbo1, QPalette::Base, shown); });
        if (cbo1->lineEdit())
            setColor(cbo1->lineEdit(), QPalette::Base, shown);
    }
    announce(QStringLiteral("BackColor"));
}

// Read from the label itself, with no field of its own: 1 when the label paints its background, 0
// when the parent shows through.
int32_t opt::BackStyle() const
{
    return lbl1->autoFillBackground() ? 1 : 0;
}

void opt::setBackStyle(int32_t style)
{
    lbl1->setAutoFillBackground(style != 0);
    announce(QStringLiteral("BackStyle"));
}

void opt::setLabelBackColor(int32_t color)
{
    lngLabelBackColor = color;
    // Group, label, frame and covers share one colour; in another one the covers would stand out
    // as patches.
    for (QWidget *w : {static_cast<QWidget *>(lbl1), static_cast<QWidget *>(this),
                       static_cast<QWidget *>(WLFrame1), shpCoverBottom, shpCoverLeft})
        goPastAndClear("a widget that takes no colour keeps its own",
                       [&] { setColor(w, QPalette::Window, color); });
    // Without this the group would hold the colour in its palette but not paint it.
    setAutoFillBackground(true);
    for (QRadioButton *b : aopt)
        setColor(b, QPalette::Window, color);
    Err().Clear();
}

QString opt::Caption() const
{
    // The caption is kept in the frame's title and the label alike, as the arrangement decides
    // which of them is seen. It is read back from the title.
    return WLFrame1->title();
}

void opt::setCaption(const QString &caption)
{
    WLFrame1->setTitle(caption);
    lbl1->setText(caption);
    announce(QStringLiteral("Caption"));
}

void opt::setLabelWidth(int32_t width)
{
    // The same width causes neither a new arrangement nor a notice to the host.
    if (width == lngLabelWidth)
        return;
    lngLabelWidth = width;
    RearrangeIfArranged();
    announce(QStringLiteral("LabelWidth"));
}

void opt::setLabelAlign(int32_t align)
{
    if (align == lngLabelAlign)
        return;
    // 1 is left, 3 is right with the label 3 pixels lower. Anything else raises the error before
    // lngLabelAlign is touched, so the former alignment stays.
    if (align == 1) {
        lbl1->move(0, 0);
        lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else if (align == 3) {
        lbl1->move(0, 3);
        lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    } else {
        raiseError(vbErr::InvalidPropertyValue);
    }
    lngLabelAlign = align;
    RearrangeIfArranged();
    announce(QStringLiteral("LabelAlign"));
}

void opt::setStandardSize(bool on)
{
    fStandardSize = on;
    // Turning it on arranges the group again; turning it off leaves the present size and places
    // alone.
    if (on)
        RearrangeIfArranged();
    announce(QStringLiteral("StandardSize"));
}

void opt::setLocked(bool locked)
{
    fLocked = locked;
    const int32_t back = locked ? lngLabelBackColor : lngBackColor;
    if (cbo1) {
        // The combo box stays enabled but read-only, so its text can still be selected; the list
        // further down is disabled as a whole. Buttons are not touched here, because ButtonClick
        // undoes a click while the group is locked.
        static_cast<OptionCombo *>(cbo1.data())->locked = locked;
        if (cbo1->lineEdit())
            cbo1->lineEdit()->setReadOnly(locked);
        setColor(cbo1, QPalette::Base, back);
        if (cbo1->lineEdit())
            setColor(cbo1->lineEdit(), QPalette::Base, back);
    }
    setColor(lst1, QPalette::Base, back);
    lst1->setEnabled(!locked);
    announce(QStringLiteral("Locked"));
}

void opt::setAppearance(int32_t appearance)
{
    lngAppearance = appearance;
    // The list takes the change at once, while the frame around the buttons reads lngAppearance at
    // the next Arrange.
    lst1->setFrameShadow(appearance == 1 ? QFrame::Sunken : QFrame::Plain);
}

bool opt::ApplyItemToolTips(QString &s)
{
    // Takes a tip text that holds a general part and tips for single choices, gives the latter to
    // the buttons and leaves the general part in s. False means that the caller should use the
    // whole text as one tip.
    OptionChoices::ItemToolTips tips;
    if (!OptionChoices::SplitItemToolTips(s, tips))
        return false;
    bool matched = false;
    for (const auto &[key, tip] : tips.entries) {
        // The key is compared with the choices' values, not their captions; a key that matches
        // none is passed over.
        const int32_t i = FindValueIndex(Variant(key));
        if (i < 0)
            continue;
        // A choice whose button is not loaded ends the reading; the tips given so far stay.
        QRadioButton *b = button(i);
        if (!b)
            return false;
        b->setToolTip(tip);
        matched = true;
    }
    // s is replaced just when the text was read to its end and at least one button got a tip;
    // otherwise it still holds what the caller passed in.
    if (!tips.complete || !matched)
        return false;
    s = tips.general;
    return true;
}

void opt::setToolTipText(const QString &text)
{
    strToolTipText = text;
    if (Extender *e = UserControl::extenderOf(this))
        goPastAndClear("a host that refuses the tip keeps its former one; the control's own is set below",
                       [&] { e->setToolTipText(text); });
    QString general = text;
    // No usable tips for single choices: each button shows the whole text, and general is still
    // equal to it.
    if (!ApplyItemToolTips(general))
        for (QRadioButton *b : aopt)
            b->setToolTip(text);
    for (QWidget *w :
         {static_cast<QWidget *>(lbl1), static_cast<QWidget *>(lst1), static_cast<QWidget *>(WLFrame1)})
        w->setToolTip(general);
    if (cbo1)
        cbo1->setToolTip(general);
    Err().Clear();
    announce(QStringLiteral("ToolTipText"));
}

// ---- life cycle and the property bag ----

void opt::InitProperties()
{
    // The state of a group that has no saved properties: one choice without caption or value. The
    // fields are written directly, without setters, so nothing is arranged or announced.
    intListCount = 1;
    varList.resize(1);
    strDisplay.resize(1);
    varItemData.resize(1);
    Extender *e = UserControl::extenderOf(this);
    WLFrame1->setTitle(e ? e->Name() : objectName());
    fStandardSize = true;
    lngLabelWidth = 600;
    lngLabelAlign = 1;
}

void opt::ReadProperties(const PropertyBag &bag)
{
    // Each property is read under its own guard, so one unreadable entry does not keep the rest
    // from loading. The value is not among them; it is set from outside through setValue.
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setLabelWidth(CLng(bag.ReadProperty(QStringLiteral("LabelWidth"), int32_t(600))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setLabelAlign(CLng(bag.ReadProperty(QStringLiteral("LabelAlign"), int32_t(1)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setCaption(CStr(bag.ReadProperty(QStringLiteral("Caption"), QString()))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        const int32_t n = CInt(bag.ReadProperty(QStringLiteral("ListCount"), int16_t(1)));
        if (n < 0)
            raiseError(vbErr::InvalidPropertyValue);
        // Has to come before List and ItemData, which refuse entries beyond the arrays. The count
        // is written straight into the fields; the widgets are made or filled when Arrange first
        // picks a presentation.
        intListCount = int16_t(n);
        varList.resize(size_t(n));
        strDisplay.resize(size_t(n));
        varItemData.resize(size_t(n));
    });
    for (const QString &key : {QStringLiteral("List"), QStringLiteral("ItemData")}) {
        goPastAndClear("a stored value that does not read keeps the property's default", [&] {
            const Variant saved = bag.ReadProperty(key, Variant::null());
            // Null is the default for a list that was not saved; the entries made by ListCount
            // then stay empty.
            if (saved.isNull())
                return;
            // Lists are stored as bytes and turned back into an array here, the reverse of
            // varAbytSavCvar in WriteProperties. The index -1 hands the whole array over.
            const Variant list = Convert::instance().varCabytSav(saved);
            if (key == QLatin1String("List"))
                letList(-1, list);
            else
                letItemData(-1, list);
        });
    }
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { fStandardSize = CBool(bag.ReadProperty(QStringLiteral("StandardSize"), true)); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setLocked(CBool(bag.ReadProperty(QStringLiteral("Locked"), false))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { fFreeEditable = CBool(bag.ReadProperty(QStringLiteral("FreeEditable"), false)); });
    Err().Clear();
}

void opt::WriteProperties(PropertyBag &bag) const
{
    // The defaults given here have to be the same as in ReadProperties; changed on one side alone,
    // a group would come back with other settings than it was saved with. As in reading, a failing
    // entry does not stop the others.
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("Caption"), Caption(), QString()); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("ListCount"), intListCount, int16_t(1)); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("List"), Convert::instance().varAbytSavCvar(List(-1)),
                          Variant::null());
    });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("ItemData"), Convert::instance().varAbytSavCvar(ItemData(-1)),
                          Variant::null());
    });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("StandardSize"), fStandardSize, true); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("Locked"), fLocked, false); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("LabelWidth"), lngLabelWidth, int32_t(600)); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("LabelAlign"), lngLabelAlign, int32_t(1)); });
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved",
                   [&] { bag.WriteProperty(QStringLiteral("FreeEditable"), fFreeEditable, false); });
    Err().Clear();
}
