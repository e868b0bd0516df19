/*
 * Shows settings of the first selected table control as check boxes and option buttons and writes
 * them back. The maps of controls are keyed by the bit or value each control stands for, so
 * loading and applying work from the keys. SelectionChanged loads through the getters, a click
 * marks the page as changed and, for a layout, records it in m_formLayout, and ApplyChanges writes
 * through the setters. Both look the table control up anew with edited().
 */
#include "ppgStyle.h"

#include "ComError.h"
#include "PageSupport.h"
#include "TbvFinding.h"
#include "basPimGridTbv.h"
#include "frmAbout.h"
#include "tbv.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

// Reads an axes property anew and writes it back with one bit set or cleared.
void applyBit(QCheckBox *box, int bit, const std::function<int()> &read,
              const std::function<void(int)> &write)
{
    // A property the control refuses keeps its value and is shown; the other settings are still applied.
    shownStep(nullptr, QStringLiteral("ppgStyle"), [&] {
        // Only the one bit changes and the others survive: value 3 with the box for bit 1 cleared
        // gives 3 & ~1 = 2, and value 1 with the box for bit 2 ticked gives 1 | 2 = 3.
        const int value = read();
        write(box->isChecked() ? (value | bit) : (value & ~bit));
    });
}

} // namespace

ppgStyle::ppgStyle(QWidget *parent)
    : PropertyPage(QStringLiteral("Style"), parent)
{
    resize(twipsSize(10695, 3495));
    auto frame = [this](const QString &caption, int left, int top, int width, int height) {
        auto *box = new QGroupBox(caption, this);
        placeTwips(box, left, top, width, height);
        return box;
    };
    const QStringList axes = {QStringLiteral("Horizontal"), QStringLiteral("Vertical")};
    struct AxisFrame
    {
        const char *caption;
        std::map<int, QCheckBox *> *boxes;
        int left;
    };
    const AxisFrame axisFrames[] = {
        {"AllowCellResizing", &chkAllowCellResizing, 120},
        {"AutoResize", &chkAutoResize, 1800},
        {"SizeParent", &chkSizeParent, 3480},
    };
    for (const AxisFrame &f : axisFrames) {
        // The check boxes are children of the page, not of this frame, and are placed in page
        // coordinates. The frame has to be created first so that it lies beneath them.
        frame(QString::fromLatin1(f.caption), f.left, 120, 1455, 1095);
        // These are bit values, not positions; bit - 1 finds the caption, so 1 is Horizontal and 2
        // is Vertical.
        for (int bit : {1, 2}) {
            auto *box = new QCheckBox(axes.at(bit - 1), this);
            placeTwips(box, f.left + 240, bit == 1 ? 360 : 720, 1100, 375);
            (*f.boxes)[bit] = box;
            connect(box, &QCheckBox::clicked, this, [this] { setChanged(true); });
        }
    }
    frame(QStringLiteral("Updatability"), 120, 1560, 1455, 1335);
    const std::pair<int, const char *> updates[] = {{1, "Change"}, {2, "Delete"}, {4, "Insert"}};
    int top = 1800;
    for (const auto &[bit, caption] : updates) {
        auto *box = new QCheckBox(QString::fromLatin1(caption), this);
        placeTwips(box, 360, top, 975, 255);
        top += 360;
        chkUpdatability[bit] = box;
        connect(box, &QCheckBox::clicked, this, [this] { setChanged(true); });
    }
    QGroupBox *layoutFrame = frame(QStringLiteral("FormLayout"), 1800, 1560, 3135, 1695);
    auto *picture = new QWidget(layoutFrame);
    placeTwips(picture, 120, 240, 2895, 1335);
    m_layoutGroup = new QButtonGroup(this);
    // The numbers are the values of FormLayout itself and serve as map keys and button ids. They
    // have gaps, so they cannot be used as positions in a list.
    const std::pair<int, const char *> layouts[] = {
        {0, "Simple"}, {1, "HScroll"}, {3, "Autoplace"}, {7, "Autocontrols"}};
    top = 0;
    for (const auto &[index, caption] : layouts) {
        auto *option = new QRadioButton(QString::fromLatin1(caption), picture);
        placeTwips(option, 0, top, 1200, 255);
        top += 360;
        optFormLayout[index] = option;
        m_layoutGroup->addButton(option, index);
        // The index is copied into a capture of its own, since before C++20 a structured binding
        // cannot be captured by name.
        connect(option, &QRadioButton::clicked, this, [this, index = index] { optFormLayout_Click(index); });
    }
    lblFormLayoutTip = new QLabel(picture);
    lblFormLayoutTip->setObjectName(QStringLiteral("lblFormLayoutTip"));
    lblFormLayoutTip->setWordWrap(true);
    lblFormLayoutTip->setAutoFillBackground(true);
    lblFormLayoutTip->setPalette(toolTipPalette(lblFormLayoutTip->palette()));
    placeTwips(lblFormLayoutTip, 1200, 0, 1635, 1335);
    cmdAbout = new QPushButton(QStringLiteral("About..."), this);
    placeTwips(cmdAbout, 9600, 3000, 975, 375);
    connect(cmdAbout, &QPushButton::clicked, this, [this] {
        goPast("an about box that cannot be made leaves the page as it is",
               [&] { frmAbout::forLibrary()->ShowAbout(this); });
    });
}

QString ppgStyle::FormLayoutTip(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("Simple uses neither scrolling nor automatically added controls");
    case 1:
        return QStringLiteral("HScroll displays a horizontal scrollbar if needed");
    case 3:
        return QStringLiteral(
            "Autoplace places the design-time controls automatically on a scrollable panel");
    case 7:
        return QStringLiteral("Autocontrols works\nlike Autoplace and adds missing controls automatically");
    default:
        return QString();
    }
}

// Gives null when nothing is selected or the first selected object yields no table control; the
// callers then leave both page and control untouched.
tbv *ppgStyle::edited() const
{
    const QList<QObject *> selected = SelectedControls();
    return selected.isEmpty() ? nullptr : basPimGrid::AsTbv(selected.first());
}

// SelectionChanged calls this too, because setChecked emits no clicked signal and m_formLayout and
// the tip would otherwise keep their former values.
void ppgStyle::optFormLayout_Click(int index)
{
    m_formLayout = index;
    lblFormLayoutTip->setText(FormLayoutTip(index));
    setChanged(true);
}

void ppgStyle::SelectionChanged()
{
    tbv *t = edited();
    if (!t)
        return;
    // Each setting is shown on its own: one the control cannot give leaves its boxes as they were.
    const auto show = [](std::map<int, QCheckBox *> &boxes, const std::function<int()> &read) {
        goPast("a setting the control cannot give leaves its boxes as they were", [&] {
            // Read once, before a box is touched, so a failure cannot leave a group half updated.
            // A value of 5 ticks the boxes for 1 and 4 and clears the one for 2.
            const int value = read();
            for (auto &[bit, box] : boxes)
                box->setChecked(value & bit);
        });
    };
    show(chkAllowCellResizing, [t] { return t->AllowCellResizing(); });
    show(chkAutoResize, [t] { return t->AutoResize(); });
    show(chkSizeParent, [t] { return t->SizeParent(false); });
    show(chkUpdatability, [t] { return int(t->Updatability()); });
    goPast("a layout the control cannot give leaves the buttons as they were", [&] {
        const int layout = t->FormLayout();
        auto it = optFormLayout.find(layout);
        if (it == optFormLayout.end()) {
            // A layout the page does not offer selects no option; applying writes the page's choice.
            m_layoutGroup->setExclusive(false);
            // An exclusive group does not let its checked button be cleared, so exclusivity is
            // lifted for this loop and restored right after it.
            for (auto &[index, option] : optFormLayout)
                option->setChecked(false);
            m_layoutGroup->setExclusive(true);
            lblFormLayoutTip->clear();
        } else {
            it->second->setChecked(true);
            optFormLayout_Click(layout);
        }
    });
    // Has to stay last: showing the layout runs optFormLayout_Click, which marks the page as
    // changed.
    setChanged(false);
}

void ppgStyle::ApplyChanges()
{
    tbv *t = edited();
    if (!t)
        return;
    // Each bit gets its own read and write, so the second builds on what the first left: from 0
    // with both boxes ticked the property goes to 1 and then to 3. Reusing a value read before the
    // loop would lose the first bit.
    for (int bit : {1, 2})
        applyBit(
            chkAllowCellResizing[bit], bit, [t] { return t->AllowCellResizing(); },
            [t](int v) { t->setAllowCellResizing(v); });
    for (int bit : {1, 2})
        applyBit(
            chkAutoResize[bit], bit, [t] { return t->AutoResize(); }, [t](int v) { t->setAutoResize(v); });
    for (int bit : {1, 2})
        applyBit(
            chkSizeParent[bit], bit, [t] { return t->SizeParent(false); },
            [t](int v) { t->setSizeParent(v); });
    // Unlike the axes, this value is built from nothing: Change and Insert give 1 | 4 = 5, and a
    // bit without a box on the page is written as 0.
    int updatability = 0;
    for (auto &[bit, box] : chkUpdatability) {
        if (box->isChecked())
            updatability |= bit;
    }
    shownStep(t->Connection(), QStringLiteral("ppgStyle"), [&] { t->setUpdatability(updatability); });
    // Writes what the last click or load recorded, not the state of the buttons. It is a step of
    // its own, so a refused Updatability does not hold it back.
    shownStep(t->Connection(), QStringLiteral("ppgStyle"), [&] { t->setFormLayout(m_formLayout); });
}
