#include "frmFind.h"

#include "AdoEnums.h"
#include "DialogHost.h"
#include "DialogSupport.h"
#include "KeyCodes.h"
#include "Presenter.h"
#include "RecordNavigation.h"
#include "Recordset.h"
#include "Screen.h"
#include "Variant.h"
#include "WordBar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "tbt.h"
#include "txt.h"
#include "wct.h"

#include <QPushButton>

using namespace dialogSupport;

namespace {
constexpr double findClientWidth = 6345; // twips, at design time
constexpr double findClientHeight = 3120;
constexpr double findPanelWidth = 1815;
const char *const findPictures[] = {"first", "previous", "next", "last"};
} // namespace

frmFind::frmFind(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    auto *client = new QWidget(this);
    setCentralWidget(client);
    client->resize(twipsToPixelsX(findClientWidth), twipsToPixelsY(findClientHeight));

    txtFind = textField(client, QStringLiteral("txtFind"), QString());
    placeTwips(txtFind, 120, 120, 4335, 2925);
    tbtDelete = pictureButton(client, QStringLiteral("tbtDelete"), QStringLiteral("delete"), QString());
    placeTwips(tbtDelete, 120 + 4335 - 330, 0, 330, 330);

    pic1 = rightPanel(client, findPanelWidth);
    tbrWords = new wct(pic1);
    tbrWords->setObjectName(QStringLiteral("tbrWords"));
    placeTwips(tbrWords, 120, 30, 1665, 1335);
    words = new WordBar(tbrWords, wordMenus::Dialog::Find, this);
    for (int i = 0; i < 4; ++i) {
        cmdFind[size_t(i)] =
            pictureButton(pic1, QStringLiteral("cmdFind"), QString::fromLatin1(findPictures[i]), QString());
        placeTwips(cmdFind[size_t(i)], 120, 1500 + i * 375, 375, 375);
        connect(cmdFind[size_t(i)], &tbt::Click, this, [this, i] { cmdFind_Click(i); });
    }
    cmdClose = new QPushButton(pic1);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    placeTwips(cmdClose, 600, 2595, 1095, 375);
    tbtGrip = sizeGrip(pic1);

    connect(tbtDelete, &tbt::Click, this, &frmFind::tbtDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFind::cmdClose_Click);
    connect(words, &WordBar::WordChosen, this, [this](const wordMenus::WordEntry &word) {
        insertWord(txtFind, word, wordMenus::Separator(wordMenus::Dialog::Find, false, word.word));
    });
    resize(client->size());
    Load();
}

frmFind::~frmFind() = default;

void frmFind::Form_Load()
{
    goPast("a language without the text keeps the built-in caption",
           [&] { txtFind->setCaption(basLocale::LoadLocaleString(2209)); });
    goPast("a language without the text keeps the built-in caption",
           [&] { cmdClose->setText(basLocale::LoadLocaleString(2303)); });
    goPast("a language without the text keeps the button without a tip",
           [&] { tbtDelete->setToolTip(basLocale::LoadLocaleString(2603)); });
    for (int i = 0; i < 4; ++i)
        goPast("a language without the text keeps the button without a tip",
               [&] { cmdFind[size_t(i)]->setToolTip(basLocale::LoadLocaleString(2604 + i)); });
    // Esc closes the dialog as its Close button does.
    setKeyPreview(true);
}

void frmFind::Init(QObject *owner)
{
    m_owner = owner;
    DialogHost *h = host();
    RecordNavigation *r = records();
    takeHostCaption(this, h);
    words->Init(wordFieldsOf(r && r->Recordset() ? r->Recordset().get() : nullptr), providerName(h));
    // Owned by the table's window, the dialog stays in front of it while the user searches.
    Show(vbModal, h ? h->DialogOwner() : nullptr);
}

QObject *frmFind::Owner() const
{
    return m_owner;
}

RecordNavigation *frmFind::records() const
{
    return qobject_cast<RecordNavigation *>(m_owner.data());
}

DialogHost *frmFind::host() const
{
    return qobject_cast<DialogHost *>(m_owner.data());
}

void frmFind::ClearText()
{
    goPast("an empty text is always taken; only a field already gone could refuse it",
           [&] { txtFind->letValue(Variant(QString())); });
}

void frmFind::cmdFind_Click(int index)
{
    RecordNavigation *r = records();
    if (!r)
        return;
    // A search would move the recordset off a record whose changes are not saved yet.
    // A record that cannot say whether it changed is never taken for clean: the user is shown why
    // and stays on it.
    bool dirty = false;
    if (!goPast("the failure is shown in the error dialog just below", [&] { dirty = r->Dirty(); })) {
        DialogHost *h = host();
        basPimGrid::ShowError(h ? h->Connection() : nullptr, basPimGrid::errorModeOk, QString());
        return;
    }
    if (dirty) {
        Beep();
        return;
    }
    Err().Clear();
    // The owner may search after the click returns; the dialog answers when the search ends. A request
    // the owner refuses (it is busy) leaves the dialog as it is: the owner let the user hear it.
    QPointer<frmFind> self(this);
    r->RequestFind(txtFind->Text(), index, [self](bool found) {
        if (self)
            self->SearchEnded(found);
    });
}

void frmFind::SearchEnded(bool found)
{
    // A search that failed (a criterion the engine cannot read, an owner without records) found nothing
    // because it never ran: that failure is what the user is told, once; "Not found" is the answer of a
    // search that ran.
    if (Err().Number == ado::err::OperationCancelled) {
        // The user stopped the search: nothing needs saying.
        Err().Clear();
    } else if (Err()) {
        DialogHost *h = host();
        basPimGrid::ShowError(h ? h->Connection() : nullptr, basPimGrid::errorModeOk, QString());
    } else if (!found) {
        MsgBox(QStringLiteral("Not found"), vbOKOnly, Caption());
    }
    // A message box or the table's moving to the record may have taken the activation: the next search
    // is typed here.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void frmFind::tbtDelete_Click()
{
    goPast("an empty text is always taken; only a field already gone could refuse it",
           [&] { txtFind->letValue(Variant(QString())); });
    goPast("a hidden field cannot take the focus; the user clicks into it", [&] { txtFind->setFocus(); });
}

void frmFind::cmdClose_Click()
{
    m_owner = nullptr;
    Hide();
}

void frmFind::Form_KeyDown(int &keyCode, int shift)
{
    if (keyCode == vk::Escape && shift == 0) {
        keyCode = 0;
        cmdClose_Click();
    }
}

void frmFind::Form_Resize()
{
    const double h = ScaleHeight();
    const double pic1Left = ScaleWidth() - widthOf(pic1);
    pic1->setGeometry(twipsToPixelsX(pic1Left), 0, pic1->width(), twipsToPixelsY(h));
    setWidth(txtFind, pic1Left - 2 * leftOf(txtFind));
    setHeight(txtFind, h - topOf(txtFind) - leftOf(txtFind));
    goPast("a label width the field refuses keeps its former one",
           [&] { txtFind->setLabelWidth(int32_t(widthOf(txtFind))); });
    setLeft(tbtDelete, leftOf(txtFind) + widthOf(txtFind) - widthOf(tbtDelete));
    setTop(cmdClose, h - heightOf(cmdClose) - 150);
    setTop(cmdFind[3], h - heightOf(cmdFind[3]) - 150);
    for (int i = 2; i >= 0; --i)
        setTop(cmdFind[size_t(i)], topOf(cmdFind[size_t(i) + 1]) - heightOf(cmdFind[size_t(i)]));
    setLeft(tbtGrip, widthOf(pic1) - widthOf(tbtGrip));
    setTop(tbtGrip, h - heightOf(tbtGrip));
}

void frmFind::Form_QueryUnload(int &cancel, int unloadMode)
{
    m_owner = nullptr;
    // The close box only hides the dialog: the criterion stays for the next opening.
    if (unloadMode == vbFormControlMenu) {
        cancel = 1;
        Hide();
    }
}

void frmFind::Form_Unload(int &cancel)
{
    Q_UNUSED(cancel);
    m_owner = nullptr;
}
