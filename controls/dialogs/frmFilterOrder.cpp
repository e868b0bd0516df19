#include "frmFilterOrder.h"

#include "AdoEnums.h"
#include "DialogHost.h"
#include "DialogSupport.h"
#include "KeyCodes.h"
#include "RecordNavigation.h"
#include "Screen.h"
#include "WordBar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "tbt.h"
#include "txt.h"
#include "wct.h"

#include <QApplication>
#include <QPushButton>

#include <utility>

using namespace dialogSupport;

namespace {
constexpr double filterOrderClientWidth = 7620; // twips, at design time
constexpr double filterOrderClientHeight = 4680;
constexpr double filterOrderPanelWidth = 1815;
} // namespace

frmFilterOrder::frmFilterOrder(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmFilterOrder"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    client->resize(twipsToPixelsX(filterOrderClientWidth), twipsToPixelsY(filterOrderClientHeight));

    txtFilter = textField(client, QStringLiteral("txtFilter"), QStringLiteral("Filter"));
    placeTwips(txtFilter, 120, 240, 5175, 1965);
    tbtFilter = pictureButton(client, QStringLiteral("tbtFilter"), QStringLiteral("delete"), QString());
    placeTwips(tbtFilter, 120 + 5175 - 330, 120, 330, 330);
    txtOrder = textField(client, QStringLiteral("txtOrder"), QStringLiteral("Order By"));
    placeTwips(txtOrder, 120, 2400, 5175, 1995);
    tbtOrder = pictureButton(client, QStringLiteral("tbtOrder"), QStringLiteral("delete"), QString());
    placeTwips(tbtOrder, 120 + 5175 - 330, 2400 - 120, 330, 330);

    pic1 = rightPanel(client, filterOrderPanelWidth);
    tbrWords = new wct(pic1);
    tbrWords->setObjectName(QStringLiteral("tbrWords"));
    placeTwips(tbrWords, 120, 30, 1650, 1335);
    words = new WordBar(tbrWords, wordMenus::Dialog::Filter, this);
    cmdOk = new QPushButton(QStringLiteral("O&K"), pic1);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    placeTwips(cmdOk, 600, 3660, 1095, 375);
    cmdCancel = new QPushButton(pic1);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    placeTwips(cmdCancel, 600, 4155, 1095, 375);
    tbtGrip = sizeGrip(pic1);

    connect(cmdOk, &QPushButton::clicked, this, &frmFilterOrder::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFilterOrder::cmdCancel_Click);
    connect(tbtFilter, &tbt::Click, this, &frmFilterOrder::tbtFilter_Click);
    connect(tbtOrder, &tbt::Click, this, &frmFilterOrder::tbtOrder_Click);
    // A key pressed in either field counts as a change; a paste through the context menu does not.
    for (txt *field : {txtFilter, txtOrder})
        connect(field, &txt::KeyDown, this, [this](int16_t &, int16_t &) { cmdOk->setEnabled(true); });
    connect(words, &WordBar::WordChosen, this, [this](const wordMenus::WordEntry &word) {
        txt *field = m_lastField ? m_lastField.data() : txtFilter;
        const bool order = field == txtOrder;
        insertWord(field, word, wordMenus::Separator(wordMenus::Dialog::Filter, order, word.word));
        cmdOk->setEnabled(true);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto fieldOf = [this](QWidget *w) -> txt * {
            if (!w)
                return nullptr;
            if (w == txtFilter || txtFilter->isAncestorOf(w))
                return txtFilter;
            if (w == txtOrder || txtOrder->isAncestorOf(w))
                return txtOrder;
            return nullptr;
        };
        txt *lost = fieldOf(old);
        txt *got = fieldOf(now);
        if (lost == got)
            return;
        if (lost)
            words->FocusChanged(lost == txtOrder, false);
        if (got) {
            m_lastField = got;
            words->FocusChanged(got == txtOrder, true);
        }
    });
    resize(client->size());
    Load();
}

frmFilterOrder::~frmFilterOrder() = default;

void frmFilterOrder::Form_Load()
{
    goPast("a language without the text keeps the built-in caption",
           [&] { cmdCancel->setText(basLocale::LoadLocaleString(2302)); });
    goPast("a language without the text keeps the button without a tip",
           [&] { tbtFilter->setToolTip(basLocale::LoadLocaleString(2601)); });
    goPast("a language without the text keeps the button without a tip",
           [&] { tbtOrder->setToolTip(basLocale::LoadLocaleString(2602)); });
    // OK is the form's default button: Enter reaches it before the field that has the focus.
    setKeyPreview(true);
}

void frmFilterOrder::Form_KeyDown(int &keyCode, int shift)
{
    // While OK waits for a change, Enter is the field's own: its line break is such a change.
    if (keyCode == vk::Return && shift == 0 && cmdOk->isEnabled()) {
        keyCode = 0;
        cmdOk_Click();
    }
}

void frmFilterOrder::Init(QObject *owner)
{
    m_owner = owner;
    DialogHost *h = host();
    auto *r = qobject_cast<RecordNavigation *>(owner);
    takeHostCaption(this, h);
    goPast("without a host there is no filter to show; the field stays empty for a new one", [&] {
        if (!h)
            raiseError(vbErr::ObjectVariableNotSet);
        txtFilter->letValue(Variant(h->Filter()));
    });
    goPast("without a host there is no order to show; the field stays empty for a new one", [&] {
        if (!h)
            raiseError(vbErr::ObjectVariableNotSet);
        txtOrder->letValue(Variant(h->OrderBy()));
        if (txtOrder->Text().isEmpty())
            txtOrder->letValue(Variant(h->SqlOrderBy()));
    });
    cmdOk->setEnabled(false);
    words->Init(wordFieldsOf(r && r->Recordset() ? r->Recordset().get() : nullptr), providerName(h));
    m_lastField = txtFilter;
    goPast("a dialog not shown yet takes the focus when it is", [&] { txtFilter->setFocus(); });
    Show(vbModal);
}

QObject *frmFilterOrder::Owner() const
{
    return m_owner;
}

DialogHost *frmFilterOrder::host() const
{
    return qobject_cast<DialogHost *>(m_owner.data());
}

void frmFilterOrder::Form_Resize()
{
    const double h = ScaleHeight();
    const double pic1Left = ScaleWidth() - widthOf(pic1);
    pic1->setGeometry(twipsToPixelsX(pic1Left), 0, pic1->width(), twipsToPixelsY(h));
    setWidth(txtFilter, pic1Left - 2 * leftOf(txtFilter));
    setHeight(txtFilter, h / 2 - topOf(txtFilter) - leftOf(txtFilter));
    setWidth(txtOrder, widthOf(txtFilter));
    setTop(txtOrder, topOf(txtFilter) + heightOf(txtFilter));
    setHeight(txtOrder, heightOf(txtFilter));
    for (txt *field : {txtFilter, txtOrder})
        goPast("a label width the field refuses keeps its former one",
               [&] { field->setLabelWidth(int32_t(widthOf(field))); });
    setLeft(tbtFilter, leftOf(txtFilter) + widthOf(txtFilter) - widthOf(tbtFilter));
    setLeft(tbtOrder, leftOf(tbtFilter));
    setTop(tbtOrder, topOf(txtOrder) - 120);
    setTop(cmdCancel, h - heightOf(cmdCancel) - 150);
    setTop(cmdOk, topOf(cmdCancel) - heightOf(cmdOk) - 90);
    setLeft(tbtGrip, widthOf(pic1) - widthOf(tbtGrip));
    setTop(tbtGrip, h - heightOf(tbtGrip));
}

void frmFilterOrder::cmdOk_Click()
{
    DialogHost *h = host();
    if (!h)
        return;
    Err().Clear();
    // Both texts first, then one requery with the record source composed from them. The owner may run it
    // after the click returns; the dialog steps aside meanwhile and answers when it ends. A request the
    // owner refuses (it is busy) leaves the dialog as it is: the owner let the user hear it.
    QPointer<frmFilterOrder> self(this);
    m_answered = false;
    const bool taken = h->RequestFilterAndOrder(txtFilter->Text(), txtOrder->Text(), [self](bool ok) {
        if (self)
            self->FilterAndOrderApplied(ok);
    });
    if (taken && self && !m_answered && isVisible())
        StepAside();
}

void frmFilterOrder::StepAside()
{
    m_aside = true;
    Hide();
    // The user is back in the table, where Esc stops the work.
    if (auto *owner = qobject_cast<QWidget *>(m_owner.data()))
        owner->setFocus(Qt::OtherFocusReason);
}

void frmFilterOrder::ComeBack()
{
    // Modal as Init showed it, with the texts the user gave.
    show();
    raise();
    activateWindow();
}

void frmFilterOrder::hideEvent(QHideEvent *e)
{
    // Stepping aside is no end of the dialog: Init goes on waiting.
    if (m_aside) {
        QMainWindow::hideEvent(e);
        return;
    }
    Form::hideEvent(e);
}

void frmFilterOrder::FilterAndOrderApplied(bool ok)
{
    m_answered = true;
    const bool aside = std::exchange(m_aside, false);
    if (Err().Number == ado::err::OperationCancelled) {
        // The user stopped it, or the record being edited could not be saved first (its refusal was
        // shown): the dialog is there again with the texts, and nothing more needs saying.
        Err().Clear();
        if (aside)
            ComeBack();
        return;
    }
    if (!ok || Err()) {
        // The dialog stays open with the user's texts, for correction; the error is shown first, while
        // it is still in Err.
        DialogHost *h = host();
        basPimGrid::ShowError(h ? h->Connection() : nullptr, basPimGrid::errorModeOk, QString());
        if (aside)
            ComeBack();
        return;
    }
    cmdCancel_Click();
    // Hidden already: Init's wait ends here.
    if (aside)
        emit hidden();
}

void frmFilterOrder::cmdCancel_Click()
{
    goPast("a hidden field cannot take the focus; the dialog is hidden all the same",
           [&] { txtFilter->setFocus(); });
    m_owner = nullptr;
    Hide();
}

void frmFilterOrder::tbtFilter_Click()
{
    goPast("an empty text is always taken; only a field already gone could refuse it",
           [&] { txtFilter->letValue(Variant(QString())); });
    goPast("a hidden field cannot take the focus; the user clicks into it", [&] { txtFilter->setFocus(); });
    cmdOk->setEnabled(true);
}

void frmFilterOrder::tbtOrder_Click()
{
    goPast("an empty text is always taken; only a field already gone could refuse it",
           [&] { txtOrder->letValue(Variant(QString())); });
    goPast("a hidden field cannot take the focus; the user clicks into it", [&] { txtOrder->setFocus(); });
    cmdOk->setEnabled(true);
}

void frmFilterOrder::Form_QueryUnload(int &cancel, int unloadMode)
{
    goPast("a hidden field cannot take the focus; the dialog is hidden all the same",
           [&] { txtFilter->setFocus(); });
    m_owner = nullptr;
    // The close box writes nothing and only hides the dialog; every opening loads the texts afresh.
    if (unloadMode == vbFormControlMenu) {
        cancel = 1;
        Hide();
    }
}
