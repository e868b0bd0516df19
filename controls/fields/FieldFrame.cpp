/*
 * Keeps the label, its width and the link to a table column for a labelled input control. Resizes
 * and geometry properties meet in FrameResize, which updates the label width from the remembered
 * edges and then has the derived control place its contents. Property changes get there through
 * Relayout, which does nothing until fLaidOut is set. Joining runs separately: UpdateDesignMarking
 * finds the table and calls Register, and JoinColumn sets the joined state that EnterFocusFrame
 * later depends on.
 */
#include "FieldFrame.h"

#include "ComError.h"
#include "Controls.h"
#include "Extender.h"
#include "FieldFrameLayout.h"
#include "FieldHost.h"
#include "Form.h"
#include "OleColor.h"
#include "Screen.h"
#include "basPimGridTbv.h"
#include "basPimGridValues.h"
#include "frmAbout.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
// An OLE colour holds red in its lowest byte, then green, then blue, so this is full red and green
// without blue.
constexpr int32_t connectedYellow = 0x0000FFFF;
} // namespace

FieldFrame::FieldFrame(QWidget *parent)
    : QWidget(parent)
    , lbl1(new QLabel(QStringLiteral("Caption"), this))
{
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Without this the label would not paint the palette's Window colour, which MarkConnected
    // changes.
    lbl1->setAutoFillBackground(true);
    placeTwips(lbl1, 0, 50, 1000, 210);
    // The size of a control newly placed on a form.
    resize(twipsToPixelsX(3000), twipsToPixelsY(360));
}

FieldFrame::~FieldFrame() = default;

void FieldFrame::placeTwips(QWidget *w, double left, double top, double width, double height)
{
    // Negative sizes are cut to 0; positions may be negative.
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), std::max(0, twipsToPixelsX(width)),
                   std::max(0, twipsToPixelsY(height)));
}

Extender *FieldFrame::GetExtender() const
{
    return Extender::of(this);
}

bool FieldFrame::DesignTime() const
{
    return !UserControl::Ambient(this).UserMode;
}

void FieldFrame::announce(const QString &propertyBagKey)
{
    UserControl::PropertyChanged(this, propertyBagKey);
}

QString FieldFrame::Caption() const
{
    return lbl1->text();
}

void FieldFrame::setCaption(const QString &caption)
{
    lbl1->setText(caption);
    announce(QStringLiteral("Caption"));
}

bool FieldFrame::UseMnemonic() const
{
    return m_useMnemonic;
}

void FieldFrame::setUseMnemonic(bool on)
{
    applyUseMnemonic(on);
    announce(QStringLiteral("UseMnemonic"));
}

// Passes the remembered input through setMnemonicTarget again, so that the label's buddy is set or
// removed to match the new flag.
void FieldFrame::applyUseMnemonic(bool on)
{
    m_useMnemonic = on;
    setMnemonicTarget(m_mnemonicTarget);
}

// The input is remembered even while mnemonics are off, so turning them on later can restore the
// buddy. The QPointer becomes null if the input is destroyed first.
void FieldFrame::setMnemonicTarget(QWidget *input)
{
    // A label shows "&" as an access-key mark only while it has a window to hand the focus to.
    m_mnemonicTarget = input;
    lbl1->setBuddy(m_useMnemonic ? input : nullptr);
}

void FieldFrame::setLabelAlign(int32_t align)
{
    // Checked before anything is touched, so a refused value leaves label, layout and host as they
    // were.
    if (align != FieldFrameLayout::labelAbove && align != FieldFrameLayout::labelLeft)
        raiseError(vbErr::InvalidPropertyValue);
    if (align == FieldFrameLayout::labelAbove) {
        lbl1->move(0, 0);
        lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        lbl1->move(0, twipsToPixelsY(50));
        lbl1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    // Must be stored before Relayout, so that a layout reading m_labelAlign sees the new side.
    m_labelAlign = align;
    Relayout();
    announce(QStringLiteral("LabelAlign"));
}

int32_t FieldFrame::LabelWidth() const
{
    // The stored width may hold a fraction after a drag of the left edge; only the value handed
    // out is rounded.
    return int32_t(std::nearbyint(m_labelWidth));
}

void FieldFrame::setLabelWidth(int32_t twips)
{
    m_labelWidth = float(twips);
    Relayout();
    announce(QStringLiteral("LabelWidth"));
}

void FieldFrame::AboutBox()
{
    frmAbout::forLibrary()->ShowAbout(window());
}

void FieldFrame::MarkConnected(bool fConnected)
{
    QPalette p = lbl1->palette();
    p.setColor(QPalette::Window, colorFromOle(fConnected ? connectedYellow : vbButtonFace));
    lbl1->setPalette(p);
}

// A DataMember names the table control to look up in the host; without one, the control's
// container is tried. A name that is not found is traced, and Register still runs, with a null
// table.
void FieldFrame::UpdateDesignMarking()
{
    if (!DesignTime())
        return;
    QObject *found = nullptr;
    if (Extender *e = GetExtender()) {
        if (!e->DataMember().isEmpty()) {
            Extender *named = e->host()->find(e->DataMember());
            if (named)
                found = basPimGrid::AsTableControl(named);
            else
                basPimGrid::TraceMessage(
                    QStringLiteral("Unknown DataMember \"%1\" in %2.%3.")
                        .arg(e->DataMember(), e->Parent() ? e->Parent()->Name() : QString(), e->Name()));
        } else {
            found = basPimGrid::AsTableControl(e->Container());
        }
    }
    int16_t column = -1;
    Register(found, column);
}

// The extender already measures in twips; without one, the widget's pixel size is converted.
double FieldFrame::controlWidth() const
{
    if (Extender *e = GetExtender())
        return e->Width();
    return pixelsToTwipsX(width());
}

double FieldFrame::controlHeight() const
{
    if (Extender *e = GetExtender())
        return e->Height();
    return pixelsToTwipsY(height());
}

void FieldFrame::setControlHeight(double twips)
{
    if (Extender *e = GetExtender())
        e->setHeight(twips);
    else
        resize(width(), twipsToPixelsY(twips));
}

void FieldFrame::Relayout()
{
    if (fLaidOut)
        FrameResize();
}

// Runs for each resize and each Relayout. The order matters: the label width is worked out from
// the old edges, then the new edges are remembered, and only then are the contents placed with the
// updated width.
void FieldFrame::FrameResize()
{
    // ResizeContents may change the control's own height, which can bring another resize event
    // here before the first has finished; the nested call is dropped.
    if (m_resizeBusy)
        return;
    m_resizeBusy = true;
    double newLeft, newRight;
    if (Extender *e = GetExtender()) {
        newLeft = e->Left();
        newRight = newLeft + e->Width();
    } else {
        newLeft = pixelsToTwipsX(x());
        newRight = newLeft + pixelsToTwipsX(width());
    }
    // The label's end follows a drag of the left edge, without telling the host: the user did not set it.
    m_labelWidth =
        FieldFrameLayout::labelWidthAfterResize(m_labelWidth, m_lastLeft, m_lastRight, newLeft, newRight);
    m_lastLeft = newLeft;
    m_lastRight = newRight;
    try {
        ResizeContents();
    } catch (const ComError &) {
        Err().Clear();
    }
    m_resizeBusy = false;
}

void FieldFrame::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FrameResize();
}

void FieldFrame::AmbientChanged(const QString &PropertyName)
{
    if (PropertyName != QLatin1String("DisplayName"))
        return;
    // A failure while marking is passed over so that the layout below still runs.
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    Relayout();
}

FieldHost *FieldFrame::ParentTable() const
{
    return qobject_cast<FieldHost *>(basPimGrid::FindParentTableControl(this, false));
}

// Only a joined control has a valid column index to report, so the table is told nothing
// otherwise. The control's help is shown in either case.
void FieldFrame::EnterFocusFrame(const QList<QWidget *> &constituents)
{
    if (fJoined) {
        if (FieldHost *table = ParentTable())
            goPast("a table control that cannot take the focus to the column leaves it where it is; help is "
                   "shown all the same",
                   [&] { table->FocusColumn(QString(), int16_t(intColumnIndex - 10000)); });
    }
    basPimGrid::ShowControlHelp(this, constituents);
    Err().Clear();
}

// A missing table is raised as an error so that it takes the same way out as an unknown column:
// not joined, nullptr returned, Err cleared.
FieldColumn *FieldFrame::JoinColumn(QObject *hgd)
{
    FieldHost *table = qobject_cast<FieldHost *>(hgd);
    Extender *e = GetExtender();
    QString key;
    if (e)
        key = e->DataField().isEmpty() ? e->Name() : e->DataField();
    else
        key = objectName();
    FieldColumn *column = nullptr;
    try {
        if (!table)
            raiseError(vbErr::ObjectVariableNotSet);
        column = table->ColumnsItem(Variant(key));
        // fJoined is set last, after both calls that can fail. When the lookup fails,
        // intColumnIndex keeps its former value, so it counts only while fJoined is true.
        intColumnIndex = column->Index();
        fJoined = true;
    } catch (const ComError &) {
        fJoined = false;
        column = nullptr;
    }
    Err().Clear();
    // A control with neither DataField nor DataMember was not meant for a column by its settings,
    // so nothing is traced for it.
    if (!fJoined && e && (!e->DataField().isEmpty() || !e->DataMember().isEmpty()) && DesignTime())
        basPimGrid::TraceMessage(QStringLiteral("Unknown column \"%1\" in %2.%3.")
                                     .arg(key, e->Parent() ? e->Parent()->Name() : QString(), e->Name()));
    return column;
}
