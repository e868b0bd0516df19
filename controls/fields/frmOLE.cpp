/*
 * Shows the object or plain bytes stored in a field in a small tool window beside that field,
 * where it can be opened, copied, pasted or taken back. OleContainer keeps the kind, class and raw
 * bytes and draws them as a picture or a description; frmOLE turns a stored value into those parts
 * and back, and keeps the bytes it was given in m_loaded so that an untouched object goes back
 * unaltered. Pop emits WantsValue to ask for the value, which comes in through setValue. On
 * closing, HasNewValue offers a changed value before UnloadEvent reports the end. The container,
 * m_loaded and strTypeName describe one object and have to change together.
 */
#include "frmOLE.h"

#include "ComError.h"
#include "Extender.h"
#include "KeyCodes.h"
#include "MenuItem.h"
#include "Registry.h"
#include "Screen.h"
#include "Shell.h"
#include "StoredOleObject.h"
#include "basPimGridError.h"
#include "frmAbout.h"
#include "txt.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {
constexpr int errNoObject = 31004;
constexpr int errCannotActivate = 31027;
constexpr int errNothingToPaste = 31006;
const QString oleSource = QStringLiteral("frmOLE");

// The keys that close the window: Esc, F4 and Alt+Down, as key code + 65536 x shift state.
constexpr int32_t closeKeys[] = {vk::Escape, vk::F4, vk::Down + 65536 * vbAltMask};
} // namespace

// The clipboard format that Copy writes and clipboardValue reads. Content offered under other
// formats alone, such as an ordinary picture or text, does not count as an object to paste.
const QString OleContainer::mimeType = QStringLiteral("application/x-fernquill-ole-object");

// ---- the container ----

OleContainer::OleContainer(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("OLE1"));
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    lblPicture = new QLabel(this);
    lblPicture->setObjectName(QStringLiteral("lblPicture"));
    lblPicture->setAlignment(Qt::AlignCenter);
    // A label showing a pixmap otherwise takes the pixmap's size as its minimum, and the window
    // could then not be made smaller than the picture it shows.
    lblPicture->setMinimumSize(1, 1);
    lblPicture->hide();
    layout->addWidget(lblPicture, 1);
    for (QLabel **label : {&lblName, &lblClass, &lblSize}) {
        *label = new QLabel(this);
        (*label)->setAlignment(Qt::AlignCenter);
        (*label)->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(*label);
    }
    QFont bold = lblName->font();
    bold.setBold(true);
    lblName->setFont(bold);
    layout->addStretch();
    describe(QString());
}

// Stores the parts without redrawing. The type name is found separately, so a caller has to follow
// with describe, directly or through zsGetTypeName, before the labels and picture match the new
// bytes.
void OleContainer::load(int32_t kind, const QString &className, const QByteArray &stream)
{
    m_kind = kind;
    m_class = className;
    m_stream = stream;
}

void OleContainer::loadPlain(const QByteArray &bytes)
{
    // The kind is judged from the content alone, as no file name comes with the bytes. For plain
    // bytes m_class therefore holds a MIME name such as image/png, which plainKindName and DoVerb
    // look up again.
    load(olePlain, QMimeDatabase().mimeTypeForData(bytes).name(), bytes);
}

QString OleContainer::plainKindName() const
{
    if (m_kind != olePlain)
        return QString();
    const QMimeType type = QMimeDatabase().mimeTypeForName(m_class);
    // Falls back on the MIME name itself when the database does not know it or has no description
    // for it, so the window still has a type name to show.
    return type.isValid() && !type.comment().isEmpty() ? type.comment() : m_class;
}

void OleContainer::clear()
{
    load(oleNone, QString(), QByteArray());
    describe(QString());
}

void OleContainer::describe(const QString &typeName)
{
    // Dropped first, so that a former picture cannot stay on view when the new bytes are not an
    // image or the container is empty.
    m_picture = QImage();
    if (m_kind == oleNone) {
        lblName->setText(tr("(no object)"));
        lblClass->clear();
        lblSize->clear();
        showPicture();
        return;
    }
    // A picture is shown as itself; other bytes are described.
    if (m_kind == olePlain)
        m_picture = QImage::fromData(m_stream);
    lblName->setText(typeName);
    lblClass->setText(m_class);
    lblSize->setText(tr("%n byte(s)", nullptr, int(m_stream.size())));
    // An image gets its dimensions in front of its size: 812 bytes that decode to 40 by 30 pixels
    // read "40 x 30 pixels, 812 byte(s)". Plain bytes that do not decode keep the size text set
    // above.
    if (!m_picture.isNull())
        lblSize->setText(tr("%1 x %2 pixels, %n byte(s)", nullptr, int(m_stream.size()))
                             .arg(m_picture.width())
                             .arg(m_picture.height()));
    showPicture();
}

void OleContainer::showPicture()
{
    if (m_picture.isNull()) {
        lblPicture->clear();
        lblPicture->hide();
        return;
    }
    // Height is set aside for the three text lines and the gaps between the layout's items. Size
    // hints are used because they do not depend on how the picture is laid out at the moment.
    const int textHeight = lblName->sizeHint().height() + lblClass->sizeHint().height() +
                           lblSize->sizeHint().height() + 4 * layout()->spacing();
    // At least one pixel each way, since a window that is very small or not yet laid out would
    // otherwise give a zero or negative size to scale to.
    const QSize room(std::max(1, contentsRect().width() - 8),
                     std::max(1, contentsRect().height() - textHeight - 8));
    // Each call scales from the full picture, not from the pixmap on show, so repeated resizing
    // does not blur it. Pictures are shrunk but never enlarged: in a room of 192 x 112 a picture
    // of 400 x 200 becomes 192 x 96, while one of 40 x 30 stays as it is.
    QImage shown = m_picture;
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    lblPicture->setPixmap(QPixmap::fromImage(shown));
    lblPicture->show();
}

void OleContainer::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!m_picture.isNull())
        showPicture();
}

void OleContainer::Copy(const QByteArray &value)
{
    auto *data = new QMimeData;
    data->setData(mimeType, value);
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QByteArray OleContainer::clipboardValue()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(mimeType))
        return QByteArray();
    QByteArray value = data->data(mimeType);
    // The format name alone is not enough: bytes that do not parse as a stored object give an
    // empty array, the same answer as a clipboard without the format.
    return StoredOleObject::Parse(value) ? value : QByteArray();
}

// Opens the object by writing its bytes to a temporary file and handing that to the desktop. The
// verb number is not used, so every verb opens the object the same way.
void OleContainer::DoVerb(int)
{
    if (m_kind == oleNone)
        raiseError(errNoObject, tr("The window holds no object."), oleSource);
    // Its own unpredictable name, readable by the user alone; removed when the program ends, since the
    // program that shows it may read it at any time until then.
    // Plain bytes keep their kind's suffix, by which the desktop picks the program that opens them.
    QString suffix;
    if (m_kind == olePlain) {
        suffix = QMimeDatabase().mimeTypeForName(m_class).preferredSuffix();
        if (!suffix.isEmpty())
            suffix.prepend(u'.');
    }
    // The X's are replaced by random characters and the suffix stays behind them, so the file type
    // survives. The application as parent keeps the file alive after this window closes.
    auto *file =
        new QTemporaryFile(QDir::tempPath() + QStringLiteral("/sondrel-object-XXXXXX") + suffix, qApp);
    // Writing is buffered, so a full disk may show only at the flush; without that check a
    // truncated file could be opened.
    if (!file->open() || file->write(m_stream) != m_stream.size() || !file->flush()) {
        // Copied before the file object, which holds the text, is deleted.
        const QString reason = file->errorString();
        delete file;
        raiseError(errCannotActivate, tr("The object could not be written for opening: %1").arg(reason),
                   oleSource);
    }
    // Closing releases the handle but keeps the file on disk; a temporary file is removed when its
    // object is destroyed.
    file->close();
    m_lastFile = file->fileName();
    if (!shellOpen(m_lastFile))
        raiseError(errCannotActivate, tr("The desktop has no program that opens this object."), oleSource);
}

// ---- the window ----

frmOLE::frmOLE(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmOLE"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    OLE1 = new OleContainer(this);
    setCentralWidget(OLE1);

    MenuItem *mnuO = addMenu(QStringLiteral("mnuO"), QStringLiteral("Object"));
    mnuO->addItem(QStringLiteral("mnuONew"), QStringLiteral("New..."));
    mnuO->addSeparator(QStringLiteral("mnuO_"), 0);
    mnuO->addItem(QStringLiteral("mnuOx"), QStringLiteral("Open"), 1);
    connect(mnuO->menu(), &QMenu::aboutToShow, this, &frmOLE::mnuO_Opening);

    MenuItem *mnuE = addMenu(QStringLiteral("mnuE"), QStringLiteral("Edit"));
    mnuE->addItem(QStringLiteral("mnuEUndo"), QStringLiteral("Undo"));
    mnuE->addSeparator(QStringLiteral("mnuE_"), 0);
    mnuE->addItem(QStringLiteral("mnuECopy"), QStringLiteral("Copy"));
    mnuE->addItem(QStringLiteral("mnuEPaste"), QStringLiteral("Paste"));
    mnuE->addItem(QStringLiteral("mnuEPasteSpecial"), QStringLiteral("Paste special..."));
    connect(mnuE->menu(), &QMenu::aboutToShow, this, &frmOLE::mnuE_Opening);

    MenuItem *mnuV = addMenu(QStringLiteral("mnuV"), QStringLiteral("View"));
    const QString sizes[] = {QStringLiteral("Clip"), QStringLiteral("Stretch"), QStringLiteral("Original"),
                             QStringLiteral("Zoom")};
    // The index given to each entry is also the size mode: mnuVSize_Click passes it to the
    // container and CheckSizeMenu compares it with the mode in force.
    for (int i = 0; i < 4; ++i)
        mnuV->addItem(QStringLiteral("mnuVSize"), sizes[i], i);

    // Nothing here can insert an object, offer other forms of one or size its picture.
    menu(QStringLiteral("mnuONew"))->setEnabled(false);
    menu(QStringLiteral("mnuEPasteSpecial"))->setEnabled(false);
    for (int i = 0; i < 4; ++i)
        menu(QStringLiteral("mnuVSize"), i)->setEnabled(false);

    // The menu bar's height is added to the design height so that the bar does not take its space
    // from the container.
    resize(twipsToPixelsX(designWidth), twipsToPixelsY(designHeight) + menuBar()->sizeHint().height());
    setKeyPreview(true);
    // Comes last because Form_Load ticks an entry of the View menu, which has to exist by then.
    Load();
}

frmOLE::~frmOLE() = default;

void frmOLE::Form_Load()
{
    // goPast runs a step, carries on if it fails and returns whether it succeeded. Its text
    // records why going on is acceptable.
    goPast("a size menu that cannot be ticked leaves the default mode unmarked", [&] { CheckSizeMenu(); });
}

// The value is fetched before the window is shown, so it opens with its content. The changed mark
// is cleared last, once strTypeName is known, because the caption is built from it.
void frmOLE::Pop(txt *owner)
{
    goPast("a field that cannot give its value leaves the window empty, which the user sees",
           [&] { emit WantsValue(); });
    goPast("a container without a host name shows the object all the same",
           [&] { OLE1->setHostName(owner->Caption()); });
    // Works in twips and lines the window's right edge up with the field's: a field at 3000, 2000
    // wide, puts a window 3500 wide at 1500. It is run before and after showing.
    const auto place = [&] {
        const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
        const double x = origin.x() * Screen::TwipsPerPixelX();
        const double y = origin.y() * Screen::TwipsPerPixelY();
        Extender *e = owner->GetExtender();
        const double fieldWidth = e ? e->Width() : owner->width() * Screen::TwipsPerPixelX();
        const double fieldHeight = e ? e->Height() : owner->height() * Screen::TwipsPerPixelY();
        double top = y + fieldHeight;
        double left = x + fieldWidth - Width();
        if (top + Height() > Screen::Height()) {
            // No room below, so the window goes above the field. With the field at 9000 and 300
            // high, a window 4000 high would end at 13300; on a screen 11000 high it moves up to
            // 5000. Where there is too little room above as well, it starts at the screen's top
            // edge.
            top = y - Height();
            if (top < 0)
                top = 0;
        }
        // The left edge may lie off the screen: the right edge stays on the field's.
        if (left + Width() > Screen::Width())
            left = Screen::Width() - Width();
        Move(left, top);
    };
    goPast("a window that cannot be placed beside the field opens where the desktop puts it", place);
    goPast("the field opens the window again if it is not shown; a failure must not leave it half made",
           [&] { Show(vbModeless, owner); });
    // The window's frame is known once it is shown, and taking an owner may have placed it afresh.
    goPast("a window that cannot be placed beside the field opens where the desktop puts it", place);
    DoEvents();
    goPast("a caption that cannot be set keeps the former one", [&] { setChanged(false); });
}

Variant frmOLE::Value() const
{
    if (OLE1->OLEType() == OleContainer::oleNone)
        raiseError(errNoObject, tr("The window holds no object."), oleSource);
    if (OLE1->OLEType() == OleContainer::olePlain)
        return Variant::byteArray(OLE1->stream());
    // The object as it came, in the very bytes it came in, while it is still that object.
    if (const auto loaded = StoredOleObject::Parse(m_loaded)) {
        // The stored header numbers object types one higher than the container does, hence the
        // subtraction here and wherever a header is loaded. A type name changed by zsGetTypeName
        // after a paste fails this comparison, and the value is then composed anew with that name.
        if (StoredOleObject::readHeader(m_loaded).objectType - 1 == OLE1->OLEType() &&
            loaded->typeName == strTypeName && loaded->className == OLE1->Class() &&
            loaded->stream == OLE1->stream())
            return Variant::byteArray(m_loaded);
    }
    return Variant::byteArray(
        StoredOleObject::Compose(OLE1->OLEType(), strTypeName, OLE1->Class(), OLE1->stream()));
}

// Takes a value with an object header apart, or shows plain bytes by their content. Anything else,
// such as Null or an empty array, leaves the window as it was, which is why mnuEUndo_Click empties
// it before asking for the value again.
void frmOLE::setValue(const Variant &v)
{
    const auto parts = StoredOleObject::Parse(v);
    if (!parts) {
        // Bytes without the object header (a picture or a document stored as it is) are shown as what
        // their content is, and handed back as they came.
        if (v.isByteArray() && v.arrayValue().isAllocated()) {
            const QByteArray plain = v.arrayValue().bytes();
            if (plain.isEmpty())
                return;
            OLE1->loadPlain(plain);
            strTypeName = OLE1->plainKindName();
            m_loaded = plain;
            OLE1->describe(strTypeName);
        }
        return;
    }
    const QByteArray bytes = v.arrayValue().bytes();
    OLE1->load(StoredOleObject::readHeader(bytes).objectType - 1, parts->className, parts->stream);
    strTypeName = parts->typeName;
    m_loaded = bytes;
    OLE1->describe(strTypeName);
}

// Replaces the type name with the description registered for the class, the unnamed value of its
// key, or with the class name where none is found. An empty class is not looked up, as it would
// name the root key itself. The describe call also brings a freshly loaded object into view.
void frmOLE::zsGetTypeName()
{
    QString name;
    const QString cls = OLE1->Class();
    if (cls.isEmpty() || !frmAbout::GetKeyValue(HKEY_CLASSES_ROOT, cls, QString(), name))
        name = cls;
    strTypeName = name;
    OLE1->describe(strTypeName);
}

// fChanged enables Undo and decides whether closing offers the value to the field. The caption
// takes strTypeName as it is now, so a new type name must be set before this is called.
void frmOLE::setChanged(bool changed)
{
    fChanged = changed;
    setCaption(strTypeName + (changed ? QStringLiteral(" *") : QString()));
}

// ---- menus ----

void frmOLE::mnuO_Opening()
{
    goPast("a menu that cannot be enabled only keeps its former state until it opens again",
           [&] { menu(QStringLiteral("mnuOx"), 1)->setEnabled(OLE1->OLEType() != OleContainer::oleNone); });
}

void frmOLE::mnuE_Opening()
{
    // Each entry is set in a step of its own, so a failure with one, such as reading the clipboard
    // for Paste, does not keep the others from being updated.
    goPast("a menu that cannot be enabled only keeps its former state until it opens again",
           [&] { menu(QStringLiteral("mnuEUndo"))->setEnabled(fChanged); });
    goPast("a menu that cannot be enabled only keeps its former state until it opens again",
           [&] { menu(QStringLiteral("mnuEPaste"))->setEnabled(OleContainer::PasteOK()); });
    // Copy stays enabled in an empty window too; Value then raises errNoObject, and mnuECopy_Click
    // shows it.
    goPast("a menu that cannot be enabled only keeps its former state until it opens again",
           [&] { menu(QStringLiteral("mnuECopy"))->setEnabled(true); });
}

void frmOLE::mnuOx_Click(int index)
{
    // The user asked for the object and nothing opened: say why.
    if (!goPast("the failure is shown in the error dialog just below", [&] { OLE1->DoVerb(index); }))
        showFailure();
}

void frmOLE::showFailure()
{
    // The dialog takes the activation: the window must not take that for its end.
    fInDialog = true;
    basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, oleSource);
    fInDialog = false;
}

void frmOLE::mnuEUndo_Click()
{
    // The field's value again; one that holds no object empties the window rather than keeping the
    // object that Undo was asked to take back.
    goPast("a container that cannot be emptied keeps its object until the field's value comes back below",
           [&] {
               // All three are emptied together, so that no former bytes or name remain for Value
               // and the caption to use if the field gives nothing back.
               OLE1->clear();
               m_loaded.clear();
               strTypeName.clear();
           });
    goPast("a field that cannot give its value leaves the window empty, which the user sees",
           [&] { emit WantsValue(); });
}

void frmOLE::mnuECopy_Click()
{
    if (!goPast("the failure is shown in the error dialog just below",
                [&] { OleContainer::Copy(Value().arrayValue().bytes()); }))
        showFailure();
}

void frmOLE::mnuEPaste_Click()
{
    // A paste that brings no object says why and changes nothing.
    if (!goPast("the failure is shown in the error dialog just below", [&] {
            const QByteArray value = OleContainer::clipboardValue();
            const auto parts = StoredOleObject::Parse(value);
            // Checked before anything is assigned, so a failed paste leaves the present object
            // whole. An empty array from clipboardValue ends here as well.
            if (!parts)
                raiseError(errNothingToPaste, tr("The clipboard holds no object."), oleSource);
            OLE1->load(StoredOleObject::readHeader(value).objectType - 1, parts->className, parts->stream);
            m_loaded = value;
            strTypeName = parts->typeName;
        })) {
        showFailure();
        return;
    }
    // Runs after the load because it reads the new class, and before setChanged because the
    // caption shows the name it finds.
    goPast("a class without a description keeps the type name the object carries", [&] { zsGetTypeName(); });
    setChanged(true);
}

void frmOLE::mnuVSize_Click(int index)
{
    goPast("a size mode the container refuses keeps the former one", [&] { OLE1->setSizeMode(index); });
    goPast("a size menu that cannot be ticked leaves the former mark", [&] { CheckSizeMenu(); });
}

void frmOLE::CheckSizeMenu()
{
    // Reads the mode back from the container instead of trusting the index clicked, so after a
    // refused mode the tick stays on the one still in force.
    for (int i : menuIndexes(QStringLiteral("mnuVSize")))
        menu(QStringLiteral("mnuVSize"), i)->setChecked(i == OLE1->SizeMode());
}

// ---- closing ----

void frmOLE::Form_KeyDown(int &keyCode, int shift)
{
    // The shift state is packed above the key code, so the modifiers have to match exactly:
    // Alt+Down is 40 + 65536 x 4 = 262184. Esc alone is 27 and closes the window, while Shift+Esc
    // gives 65563 and does not.
    const int32_t key = keyCode + 65536 * shift;
    for (int32_t closing : closeKeys) {
        if (key == closing) {
            // The key code is passed by reference; zero marks the key as used up.
            keyCode = 0;
            Unload(vbFormCode);
            return;
        }
    }
}

void frmOLE::Form_Deactivate()
{
    // The window closes once the user turns elsewhere. Closing also deactivates it, so the second
    // test keeps that from starting another unload inside the first.
    if (!fInDialog && !isUnloading())
        Unload(vbFormCode);
}

void frmOLE::Form_QueryUnload(int &cancel, int)
{
    // No server holds the object open, so the close goes ahead.
    if (OLE1->AppIsRunning()) {
        // Keeps the window open and leaves before HasNewValue, so the value is not offered for a
        // close that does not happen.
        cancel = 1;
        return;
    }
    // Emitted while the container still holds the object, so a handler can read Value during the
    // signal. An unchanged object is not offered.
    if (fChanged)
        goPast("the field's handler shows a refusal of the object itself; the window closes all the same",
               [&] { emit HasNewValue(); });
}

void frmOLE::Form_Unload(int &)
{
    goPast("the field forgets the window with this signal; the window is gone all the same",
           [&] { emit UnloadEvent(); });
}
