// How a table control comes into being, keeps its design-time settings in its host's property bag,
// takes and loses the focus, and lets go of everything at its end.
#include "tbv.h"

#include "ColumnArrays.h"
#include "Columns.h"
#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "ImageList.h"
#include "LongWork.h"
#include "PropertyBag.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "basPimGridTbv.h"
#include "basWeakReference.h"
#include "frmAbout.h"
#include "tbt.h"
#include "vsc.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTime>

#include <algorithm>

namespace {

// The toolbar's buttons in their order: key, style.
struct ButtonSpec
{
    const char *key;
    int style;
};
const ButtonSpec toolbarButtons[] = {
    {"Form", tbrButtonGroup}, {"Grid", tbrButtonGroup}, {"", tbrSeparator}, {"New", tbrDefault},
    {"Delete", tbrDefault},   {"Undo", tbrDefault},     {"", tbrSeparator}, {"Filter", tbrCheck},
    {"Find", tbrDefault},     {"Refresh", tbrDefault},
};

// A small picture drawn in place of an image resource: a frame with a short label.
// A check box as the platform's style draws it, in one of its three states.
QPixmap checkBoxPicture(const QWidget *widget, QStyle::State state)
{
    QStyle *style = widget->style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    QPixmap pixmap(std::max(w, 1), std::max(h, 1));
    pixmap.fill(Qt::transparent);
    QStyleOptionButton option;
    option.initFrom(widget);
    option.rect = QRect(0, 0, pixmap.width(), pixmap.height());
    option.state = QStyle::State_Enabled | state;
    QPainter painter(&pixmap);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return pixmap;
}

QPixmap picture(const QString &label, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(colour);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, label);
    return pixmap;
}

// The picture of the desktop's icon theme by its freedesktop name, else the one the library carries.
QPixmap themedPicture(const char *name)
{
    const QString icon = QString::fromLatin1(name);
    QIcon fallback;
    for (int size : {16, 24})
        fallback.addFile(QStringLiteral(":/tbv-icons/%1/%2.png").arg(size).arg(icon), QSize(size, size));
    return QIcon::fromTheme(icon, fallback).pixmap(16, 16);
}

// The toolbar's pictures in their order: positions 1 to 7 the buttons', 8 "Refresh", 9 and 10 the
// start-up marks, 11 to 16 the fetch frames. The buttons show the icon theme's pictures; a letter
// stands in where there is none.
void fillToolImages(ImageList *list)
{
    const char *keys[] = {"Form",   "Grid",    "New",           "Delete",        "Undo",   "Filter",
                          "Find",   "Refresh", "FormAtStartup", "GridAtStartup", "Async0", "Async1",
                          "Async2", "Async3",  "Async4",        "Async5"};
    const char *labels[] = {"F",  "G",  "+", "-",  "U",   "Y",  "?", "R",
                            "F*", "G*", "·", "··", "···", "·:", ":", "::"};
    const char *icons[] = {"document-properties", "x-office-spreadsheet", "list-add",  "list-remove",
                           "edit-undo",           "view-sort-ascending",  "edit-find", "view-refresh"};
    for (int i = 0; i < 16; ++i) {
        QPixmap shown = i < 8 ? themedPicture(icons[i]) : QPixmap();
        if (shown.isNull())
            shown = picture(QString::fromUtf8(labels[i]), Qt::black);
        list->Add(shown, QString::fromLatin1(keys[i]));
    }
}

} // namespace

tbv::tbv(QWidget *parent)
    : QWidget(parent)
    , m_longWork(new LongWork(this))
{
    Initialize();
    if (ToolbarButton *refresh = tbr1 ? tbr1->button(QStringLiteral("Refresh")) : nullptr)
        m_longWork->setStopButton(tbr1->widgetForAction(refresh->action()));
    // Long work shows the fetch pictures in turn while it goes on, a wait for the engine included.
    connect(m_longWork, &LongWork::started, this, [this] { ShowFetchProgress(1); });
    connect(m_longWork, &LongWork::stillWorking, this, [this] { ShowFetchProgress(2); });
    connect(m_longWork, &LongWork::stopAsked, this, &tbv::StopLongWork);
    connect(m_longWork, &LongWork::finished, this, [this] {
        bool fetching = false;
        goPastAndClear("a state that cannot be read is taken as no fetch: the picture is put back",
                       [&] { fetching = m_mrec && (m_mrec->State() & ado::adStateFetching); });
        if (!fetching)
            ShowFetchProgress(0);
    });
}

tbv::~tbv()
{
    // The children go after this destructor, and a child losing the focus then would report a focus
    // change to a control that is no longer one.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    Terminate();
}

void tbv::Initialize()
{
    // A bare help-file name is the library's own file, beside the library.
    if (!basPimGrid::LibraryHelpFile().contains(u'/'))
        basPimGrid::setLibraryHelpFile(
            QDir(QCoreApplication::applicationDirPath()).filePath(basPimGrid::LibraryHelpFile()));

    setFocusPolicy(Qt::StrongFocus);
    ImlTool = new ImageList(this);
    ImlToolC = new ImageList(this);
    fillToolImages(ImlTool);
    fillToolImages(ImlToolC);
    iml1 = new ImageList(this);
    const char *markers[] = {"*", ">", ">*", "I", "I*", "X"};
    for (const char *m : markers)
        iml1->Add(picture(QString::fromLatin1(m), Qt::black));
    ImlCheck = new ImageList(this);
    // True, False and Null, drawn as the user's other check boxes are.
    for (const QStyle::State state : {QStyle::State_On, QStyle::State_Off, QStyle::State_NoChange})
        ImlCheck->Add(checkBoxPicture(this, state));

    tbr1 = new Toolbar(this);
    tbr1->setObjectName(QStringLiteral("tbr1"));
    tbr1->setImageList(ImlTool);
    tbr1->setHotImageList(ImlToolC);
    int position = 0;
    for (const ButtonSpec &b : toolbarButtons) {
        ++position;
        const QString key = QString::fromLatin1(b.key);
        // Separators get keys of their own, as the toolbar finds every button by key.
        ToolbarButton *button = tbr1->addButton(key.isEmpty() ? QStringLiteral("~%1").arg(position) : key,
                                                QString(), b.style, key.isEmpty() ? Variant() : Variant(key));
        goPast("a language without the text leaves the button without a tip",
               [&] { button->setToolTipText(basLocale::LoadLocaleString(2200 + position)); });
    }
    tbr1->button(QStringLiteral("Grid"))->setValue(tbrPressed);
    connect(tbr1, &Toolbar::ButtonClick, this, &tbv::onToolbarClick);

    tbtGrip = new tbt(this);
    tbtGrip->setButtonPicture(tbt::glyphSizeGrip);
    cmdEtc = new tbt(this);
    cmdEtc->setObjectName(QStringLiteral("cmdEtc"));
    cmdEtc->setButtonPicture(tbt::pictureOnThumb);
    cmdEtc->setPicture(tbt::EllipsisPicture());
    cmdEtc->hide();
    connect(cmdEtc, &tbt::Click, this, &tbv::ForeignFormButtonClick);
    cmdButton = new tbt(this);
    cmdButton->setObjectName(QStringLiteral("cmdButton"));
    cmdButton->setButtonPicture(tbt::glyphComboArrow);
    cmdButton->hide();
    cmdZoom = new tbt(this);
    cmdZoom->setObjectName(QStringLiteral("cmdZoom"));
    cmdZoom->setButtonPicture(tbt::glyphComboArrow);
    cmdZoom->hide();
    cmdRsMark = new tbt(this);
    cmdRsMark->setObjectName(QStringLiteral("cmdRsMark"));
    cmdRsMark->setButtonStyle(0);
    goPast("a language without the text leaves the button without a tip",
           [&] { cmdRsMark->setToolTip(basLocale::LoadLocaleString(2107)); });

    txtDesignTime = new QLineEdit(this);
    txtDesignTime->setReadOnly(true);
    goPast("a language without the text leaves the design-time box empty",
           [&] { txtDesignTime->setText(basLocale::LoadLocaleString(2106)); });
    txtDesignTime->hide();

    picMain = new QWidget(this);
    fgd1 = new FlexGrid(picMain);
    fgd1->setObjectName(QStringLiteral("fgd1"));
    fgd1->setCols(1);
    fgd1->setRows(1);
    fgd1->setFixedRows(1);
    m_rows.setFirstRow(fgd1->FixedRows());
    fgd1->setFixedCols(1);
    fgd1->setColWidth(0, 240);
    picForm = new QWidget(this);
    picForm->hide();
    pic1 = new QWidget(this);
    hsc = new QScrollBar(Qt::Horizontal, this);
    hsc->setMinimum(0);
    hsc->hide();
    m_vsc = new ::vsc(this);
    // The range first: the bar's scale comes from it.
    m_vsc->setMax(1);
    m_vsc->setMin(1);
    lblTip = new QLabel(this);
    lblTip->setWordWrap(true);
    lblTip->hide();
    Err().Clear();

    m_mColumns = std::make_shared<::Columns>();
    connect(m_mColumns.get(), &::Columns::GetParent, this, [this](tbv *&owner) { owner = this; });

    // The control's focus entry and exit: the focus coming from outside to the control or anything in
    // it, and leaving it for outside.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const bool wasIn = old && (old == this || isAncestorOf(old));
        const bool isIn = now && (now == this || isAncestorOf(now));
        if (isIn && !wasIn)
            EnterFocus();
        else if (wasIn && !isIn)
            ExitFocus();
    });

    basWeakReference::SetTbvWindowProp(this, hwndOf(this));
    // Twips per pixel times the screen's pixels per inch over 1440: 1 where the two agree.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_layout.setDpiFactors(
            ControlLayout::DpiFactor(Screen::TwipsPerPixelX(), screen->logicalDotsPerInchX()),
            ControlLayout::DpiFactor(Screen::TwipsPerPixelY(), screen->logicalDotsPerInchY()));
    }
    initGridAndViews();
    initEditing();
    layoutInner();
}

void tbv::InitProperties()
{
    m_lngAllowCellResizing = 1;
    m_intViewsAllowed = Both;
    m_intStartView = GridView;
    m_lngUpdatability = 7;
    // A control newly placed on a form takes its field controls into its form view, arranges them
    // and makes the missing ones.
    m_lngFormLayout = 7;
}

void tbv::AmbientChanged(const QString &PropertyName)
{
    if (PropertyName.compare(QLatin1String("UserMode"), Qt::CaseInsensitive) == 0)
        txtDesignTime->setVisible(!userMode());
}

bool tbv::userMode() const
{
    return UserControl::Ambient(this).UserMode;
}

void tbv::announce(const QString &name)
{
    UserControl::PropertyChanged(this, name);
}

void tbv::repaintInDesign()
{
    if (!userMode())
        update();
}

void tbv::ReadProperties(const PropertyBag &bag)
{
    const int pointer = Screen::MousePointer();
    Screen::setMousePointer(Screen::vbHourglass);
    // Each step may fail; the user chooses to give up, repeat it or go on with the next.
    bool aborted = false;
    const auto step = [&](const std::function<void()> &f) {
        if (!aborted && !askedStep(QStringLiteral("ReadProperties"), f))
            aborted = true;
    };
    step(
        [&] { setRecordSource(CStr(bag.ReadProperty(QStringLiteral("RecordSource"), Variant(QString())))); });
    step([&] { setDataMember(CStr(bag.ReadProperty(QStringLiteral("DataMember"), Variant(QString())))); });
    step([&] { m_fDisplayAll = CBool(bag.ReadProperty(QStringLiteral("DisplayAll"), Variant(false))); });
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        step([&] { ColumnArrays::ReadColumnArray(*m_mColumns, bag, kind, ColumnArrays::keyOf(kind)); });
    step([&] { m_intDesignColumns = m_mColumns->Count(); });
    step([&] {
        m_lngAllowCellResizing = CLng(bag.ReadProperty(QStringLiteral("AllowCellResizing"), Variant(1)));
    });
    step([&] { m_layout.setParentHeight(bag.ReadProperty(QStringLiteral("ParentHeight"), Variant())); });
    step([&] { m_layout.setParentWidth(bag.ReadProperty(QStringLiteral("ParentWidth"), Variant())); });
    step([&] { m_layout.setAutoResize(CLng(bag.ReadProperty(QStringLiteral("AutoResize"), Variant(0)))); });
    if (m_layout.KeepsRight())
        step([&] {
            m_layout.setKeptRight(CDbl(bag.ReadProperty(QStringLiteral("Right"), Variant(int16_t(0)))));
        });
    if (m_layout.KeepsBottom())
        step([&] {
            m_layout.setKeptBottom(CDbl(bag.ReadProperty(QStringLiteral("Bottom"), Variant(int16_t(0)))));
        });
    step([&] { setViewsAllowed(CLng(bag.ReadProperty(QStringLiteral("ModesAllowed"), Variant(3)))); });
    step([&] {
        m_intStartView =
            CLng(bag.ReadProperty(QStringLiteral("ModeAtStartup"), Variant(1))) == 2 ? FormView : GridView;
    });
    step([&] { setUpdatability(CLng(bag.ReadProperty(QStringLiteral("Updatability"), Variant(7)))); });
    step([&] { m_lngFormLayout = CLng(bag.ReadProperty(QStringLiteral("FormLayout"), Variant(0))); });
    Err().Clear();
    Screen::setMousePointer(pointer);
}

void tbv::WriteProperties(PropertyBag &bag)
{
    // A property not written would be missing from the stored form without a word: it is shown, and
    // the others are written all the same.
    const auto step = [&](const std::function<void()> &f) {
        if (!goPast("a property that cannot be written is shown and the next one written", f))
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                  QStringLiteral("WriteProperties"));
        Err().Clear();
    };
    step([&] { bag.WriteProperty(QStringLiteral("DataMember"), Variant(DataMember()), Variant(QString())); });
    step([&] {
        bag.WriteProperty(QStringLiteral("RecordSource"), Variant(RecordSource()), Variant(QString()));
    });
    for (int kind : {2, 0, 1, 3, 4, 5, 6, 7, 8, 9})
        step([&] { ColumnArrays::WriteColumnArray(*m_mColumns, bag, ColumnArrays::keyOf(kind), kind); });
    step([&] { bag.WriteProperty(QStringLiteral("DisplayAll"), Variant(m_fDisplayAll), Variant(false)); });
    step([&] {
        bag.WriteProperty(QStringLiteral("AutoResize"), Variant(int32_t(m_layout.AutoResize())), Variant(0));
    });
    if (m_layout.KeepsRight())
        step([&] {
            bag.WriteProperty(QStringLiteral("Right"), Variant(float(m_layout.KeptRight())),
                              Variant(int16_t(0)));
        });
    if (m_layout.KeepsBottom())
        step([&] {
            bag.WriteProperty(QStringLiteral("Bottom"), Variant(float(m_layout.KeptBottom())),
                              Variant(int16_t(0)));
        });
    step([&] {
        bag.WriteProperty(QStringLiteral("ModeAtStartup"), Variant(int32_t(m_intStartView)), Variant(1));
    });
    step([&] {
        bag.WriteProperty(QStringLiteral("ModesAllowed"), Variant(int32_t(m_intViewsAllowed)), Variant(3));
    });
    // The sizes saved are the host's at saving time, for each axis that is kept.
    step([&] { setSizeParent(SizeParent(false)); });
    step([&] { bag.WriteProperty(QStringLiteral("ParentWidth"), m_layout.ParentWidth(), Variant()); });
    step([&] { bag.WriteProperty(QStringLiteral("ParentHeight"), m_layout.ParentHeight(), Variant()); });
    step([&] {
        bag.WriteProperty(QStringLiteral("AllowCellResizing"), Variant(int32_t(m_lngAllowCellResizing)),
                          Variant(1));
    });
    step([&] { bag.WriteProperty(QStringLiteral("Updatability"), Variant(Updatability()), Variant(7)); });
    step([&] {
        bag.WriteProperty(QStringLiteral("FormLayout"), Variant(int32_t(m_lngFormLayout)), Variant(0));
    });
    Err().Clear();
}

void tbv::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    txtDesignTime->setVisible(!userMode());
    update();
}

void tbv::EnterFocus()
{
    m_fFocus = true;
    if (m_cellEdit.TakePopupClosed())
        return;
    goPast("a host that cannot tell its active control gives no control to go back to", [&] {
        Controls *host = UserControl::ParentControls(this);
        m_activeControlOnEntry = host ? host->ActiveControl() : nullptr;
    });
    goPast("parts without the host's help ids open the control's general help", [&] {
        QList<QObject *> inner;
        for (QObject *child : children())
            inner << child;
        basPimGrid::ApplyHelpIds(UserControl::extenderOf(this), inner);
    });
    // The focus handed back while a cell is being entered (the activation given back to the window
    // while the box of a refused move still waits) finds the entry half-way, with the column clicked
    // and not yet the one the person is brought back to: the entry opens the editor itself.
    if (View() != FormView && !m_fEnteringCell)
        goPast("a cell editor that does not open leaves the grid's cell to click",
               [&] { SetCellEditorActive(true); });
    if (!userMode() && (m_intViewsAllowed & GridOnly)) {
        goPast("in design the control shows the view it has; no record is touched",
               [&] { ApplyView(GridView); });
        fgd1->setAllowUserResizing(flexResizeBoth);
        fgd1->setEnabled(true);
    }
    Err().Clear();
}

void tbv::ExitFocus()
{
    if (!userMode())
        goPast("in design the control shows the view it has; no record is touched",
               [&] { ApplyView(FormView); });
    Err().Clear();
    m_fFocus = false;
}

void tbv::Terminate()
{
    if (m_fTerminated)
        return;
    m_fTerminated = true;
    goPast("the control is going: an edit not saved by then was offered to the user at closing",
           [&] { CancelRecordUpdate(); });
    goPast("columns not released go with the control", [&] { m_mColumns->ReleaseAll(); });
    basWeakReference::RemoveTbvWindowProp(hwndOf(this));
    if (m_mrec)
        disconnect(m_mrec.get(), nullptr, this, nullptr);
    m_mrec.reset();
    m_recPaint.reset();
    m_activeControlOnEntry.clear();
    m_objDataAdapter.clear();
    m_objConnectionAdapter.clear();
    m_dataAdapterRef.reset();
    m_connectionAdapterRef.reset();
    m_cnnConnection.reset();
    m_objDataSource = Variant::nothing();
    if (m_mColumns)
        disconnect(m_mColumns.get(), nullptr, this, nullptr);
    m_mColumns.reset();
    Err().Clear();
}

void tbv::AboutBox()
{
    frmAbout::forLibrary()->ShowAbout(window());
}
