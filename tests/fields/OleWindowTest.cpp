// The OLE window of a binary text field: what it keeps of a stored object and hands back, where it
// opens, how it closes, Object > Open through the desktop's handler, and the field joined to a real
// table control over a SQLite file whose BLOB column takes a pasted object.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Extender.h"
#include "MenuItem.h"
#include "OleTestSupport.h"
#include "Screen.h"
#include "StoredOleObject.h"
#include "TableHarness.h"
#include "txt.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

QByteArray streamOf(int size, int seed)
{
    QByteArray s;
    for (int i = 0; i < size; ++i)
        s.append(char((i * 31 + seed) & 0xFF));
    return s;
}

const QByteArray picture =
    StoredOleObject::Compose(StoredOleObject::KindEmbedded, QStringLiteral("Bitmap Image"),
                             QStringLiteral("Paint.Picture"), streamOf(3000, 1));
const QByteArray sheet = StoredOleObject::Compose(StoredOleObject::KindEmbedded, QStringLiteral("Worksheet"),
                                                  QStringLiteral("Calc.Sheet"), streamOf(700, 2));

void trigger(frmOLE *w, const char *item, int index = -1)
{
    MenuItem *m = w->menu(QString::fromLatin1(item), index);
    ASSERT_NE(m, nullptr) << item;
    m->action()->trigger();
}

// Puts a whole stored value on the clipboard, as another window's Copy does.
void putOnClipboard(const QByteArray &value)
{
    auto *data = new QMimeData;
    data->setData(OleContainer::mimeType, value);
    QGuiApplication::clipboard()->setMimeData(data);
}

class OleWindowTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        if (m_oldPath.has_value())
            qputenv("PATH", *m_oldPath);
        TableHarness::TearDown();
    }

    // A SQLite file with a table of stored objects: a picture, a Null and bytes that are no object.
    void makePictures()
    {
        makeDatabase();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE pictures (id INTEGER PRIMARY KEY, obj BLOB)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO pictures VALUES (?, ?)", -1, &st, nullptr);
        const QByteArray raw("\x01\x02\x03", 3);
        const QByteArray *values[] = {&picture, nullptr, &raw};
        for (int i = 0; i < 3; ++i) {
            sqlite3_bind_int(st, 1, i + 1);
            if (values[i])
                sqlite3_bind_blob(st, 2, values[i]->constData(), int(values[i]->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, 2);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    QByteArray objInFile(int id)
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT obj FROM pictures WHERE id = ?", -1, &st, nullptr);
        sqlite3_bind_int(st, 1, id);
        QByteArray bytes;
        if (sqlite3_step(st) == SQLITE_ROW)
            bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, 0)),
                               sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return bytes;
    }

    // The picture table in a table control, with a text field below it joined to the BLOB column.
    txt *openPictures()
    {
        makePictures();
        m_cnn = openDatabase(m_path);
        m_form = newForm();
        m_tbv = addTable(m_form);
        txt *f = addObjectField(m_form);
        m_tbv->setDisplayAll(true);
        openTable(m_tbv, QStringLiteral("pictures"));
        waitForFetch(m_tbv);
        return f;
    }

    // A handler in place of the desktop's that copies the file it is given, or fails.
    void fakeDesktop(bool hasProgram)
    {
        const QString bin = m_dir->filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(hasProgram ? QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\n")
                                      .arg(m_dir->filePath(QStringLiteral("opened")))
                                      .toUtf8()
                                : QByteArray("#!/bin/sh\nexit 3\n"));
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!m_oldPath.has_value())
            m_oldPath = qgetenv("PATH");
        qputenv("PATH", (bin + QStringLiteral(":") + QString::fromLocal8Bit(*m_oldPath)).toLocal8Bit());
    }

    std::optional<QByteArray> m_oldPath;
};

} // namespace

TEST_F(OleWindowTest, AValueComesBackByteForByteAndNoObjectLeavesTheWindowEmpty)
{
    QByteArray oddHeader = picture;
    // Reserved words other than the usual: the value is still the object it came as, in its own bytes.
    oddHeader[16] = 0;
    oddHeader[17] = 0;
    QByteArray hostile = picture;
    hostile[9] = char(0x80);
    const struct
    {
        const char *what;
        Variant value;
        bool isObject;
        QString typeName;
    } cases[] = {
        {"composed", Variant::byteArray(picture), true, QStringLiteral("Bitmap Image")},
        {"odd header", Variant::byteArray(oddHeader), true, QStringLiteral("Bitmap Image")},
        {"no class or name", Variant::byteArray(StoredOleObject::Compose(0, QString(), QString(), "x")), true,
         QString()},
        {"Null", Variant::null(), false, QString()},
        {"no bytes", Variant::byteArray(QByteArray()), false, QString()},
    };
    for (const auto &c : cases) {
        frmOLE w;
        w.setValue(c.value);
        EXPECT_EQ(w.TypeName(), c.typeName) << c.what;
        if (c.isObject) {
            EXPECT_EQ(w.Value(), c.value) << c.what;
        } else {
            EXPECT_COM_ERROR(w.Value(), 31004);
            EXPECT_EQ(w.OLE1->OLEType(), OleContainer::oleNone) << c.what;
        }
    }

    // Bytes without the object's header (a picture, a text, a broken header) are kept as they came and
    // named by what their content is; a picture is shown.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool picture;
    } plain[] = {
        {"picture", png, true},
        {"text", QByteArray("(bin)"), false},
        {"header alone", picture.left(20), false},
        {"name length beyond the words", hostile, false},
    };
    for (const auto &c : plain) {
        frmOLE w;
        w.setValue(Variant::byteArray(c.bytes));
        EXPECT_EQ(w.OLE1->OLEType(), OleContainer::olePlain) << c.what;
        EXPECT_EQ(w.Value(), Variant::byteArray(c.bytes)) << c.what;
        EXPECT_FALSE(w.TypeName().isEmpty()) << c.what;
        EXPECT_EQ(w.OLE1->lblName->text(), w.TypeName()) << c.what;
        EXPECT_EQ(!w.OLE1->lblPicture->isHidden(), c.picture) << c.what;
    }
    {
        frmOLE w;
        w.setValue(Variant::byteArray(png));
        EXPECT_EQ(w.TypeName(), QStringLiteral("PNG image"));
        EXPECT_TRUE(w.OLE1->lblSize->text().startsWith(QStringLiteral("6 x 4 pixels")))
            << w.OLE1->lblSize->text().toStdString();
    }

    // A value that is no object leaves an object already shown as it is.
    frmOLE w;
    w.setValue(Variant::byteArray(sheet));
    w.setValue(Variant::null());
    EXPECT_EQ(w.Value(), Variant::byteArray(sheet));
}

TEST_F(OleWindowTest, PasteTakesTheClassDescriptionOrTheClassAndMarksTheCaption)
{
    describeOleClass(QStringLiteral("Paint.Picture"), QStringLiteral("Bitmap Image"));
    const struct
    {
        const QByteArray *value;
        QString typeName;
    } cases[] = {
        // Described in the registry: the pasted object is the copied one, byte for byte.
        {&picture, QStringLiteral("Bitmap Image")},
        // Not described: the class stands for the type name.
        {&sheet, QStringLiteral("Calc.Sheet")},
    };
    for (const auto &c : cases) {
        frmOLE from;
        from.setValue(Variant::byteArray(*c.value));
        trigger(&from, "mnuECopy");
        frmOLE to;
        emit to.menu(QStringLiteral("mnuE"))->menu()->aboutToShow();
        EXPECT_TRUE(to.menu(QStringLiteral("mnuEPaste"))->Enabled());
        EXPECT_FALSE(to.menu(QStringLiteral("mnuEUndo"))->Enabled());
        trigger(&to, "mnuEPaste");
        EXPECT_TRUE(to.Changed());
        EXPECT_EQ(to.Caption(), c.typeName + QStringLiteral(" *"));
        EXPECT_EQ(to.TypeName(), c.typeName);
        const auto parts = StoredOleObject::Parse(to.Value());
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->stream, StoredOleObject::Parse(*c.value)->stream);
        if (c.value == &picture) {
            EXPECT_EQ(to.Value(), Variant::byteArray(picture));
        }
        emit to.menu(QStringLiteral("mnuE"))->menu()->aboutToShow();
        EXPECT_TRUE(to.menu(QStringLiteral("mnuEUndo"))->Enabled());
    }

    // Nothing the window can paste: other data, or bytes that are no object.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    frmOLE w;
    emit w.menu(QStringLiteral("mnuE"))->menu()->aboutToShow();
    EXPECT_FALSE(w.menu(QStringLiteral("mnuEPaste"))->Enabled());
    putOnClipboard("(bin)");
    EXPECT_FALSE(OleContainer::PasteOK());
    // What has nothing to act on is off.
    for (const char *item : {"mnuONew", "mnuEPasteSpecial"})
        EXPECT_FALSE(w.menu(QString::fromLatin1(item))->Enabled()) << item;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(w.menu(QStringLiteral("mnuVSize"), i)->Enabled()) << i;
        EXPECT_EQ(w.menu(QStringLiteral("mnuVSize"), i)->Checked(), i == 0) << i;
    }
}

TEST_F(OleWindowTest, TheWindowOpensBelowTheFieldOrAboveItOrAtTheTop)
{
    txt *f = openPictures();
    ASSERT_NE(f, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int fieldHeight = f->height();
    enum Rule { Below, Above, Top };
    const struct
    {
        const char *where;
        int fieldTop; // in screen pixels
        QSize window; // empty: as designed
        Rule rule;
    } cases[] = {
        {"room below", 10, QSize(), Below},
        {"near the bottom", screen.height() - fieldHeight - 5, QSize(), Above},
        {"no room either way", screen.height() / 2, QSize(200, screen.height() * 6 / 10), Top},
        // Its left edge off the screen, its right edge still on the field's.
        {"wider than the room on the left", 10, QSize(f->mapTo(m_form, QPoint(f->width(), 0)).x() + 150, 200),
         Below},
    };
    for (const auto &c : cases) {
        m_form->move(0, 0);
        processEvents();
        m_form->move(0, c.fieldTop - f->mapToGlobal(QPoint(0, 0)).y());
        processEvents();
        const QRect field(f->mapToGlobal(QPoint(0, 0)), f->size());
        frmOLE *w = nullptr;
        std::unique_ptr<frmOLE> own;
        if (c.window.isEmpty()) {
            // Through the field's button, at the size it was designed with.
            w = clickOleButton(f);
        } else {
            own = std::make_unique<frmOLE>();
            own->resize(c.window);
            own->Pop(f);
            w = own.get();
        }
        ASSERT_NE(w, nullptr) << c.where;
        const QRect frame = w->frameGeometry();
        // Twips round to whole pixels, and the platform settles the window's frame after it is placed.
        EXPECT_NEAR(frame.right(), field.right(), 2) << c.where;
        switch (c.rule) {
        case Below:
            EXPECT_NEAR(frame.top(), field.bottom() + 1, 1) << c.where;
            break;
        case Above:
            EXPECT_NEAR(frame.bottom() + 1, field.top(), 1) << c.where;
            break;
        case Top:
            EXPECT_EQ(frame.top(), 0) << c.where;
            break;
        }
        if (own) {
            own->Unload();
        } else {
            clickOleButton(f);
            EXPECT_EQ(f->oleWindow(), nullptr) << c.where;
        }
    }
}

TEST_F(OleWindowTest, APastedObjectReachesTheColumnAndTheFileAndUndoAsksAgain)
{
    describeOleClass(QStringLiteral("Paint.Picture"), QStringLiteral("Bitmap Image"));
    txt *f = openPictures();
    ASSERT_NE(f, nullptr);
    Column *column = m_tbv->Columns()->Item(Variant("obj"));
    EXPECT_EQ(column->ContainedControlObject(), f);
    EXPECT_EQ(f->VarType(), 8209);
    EXPECT_EQ(f->Text(), QStringLiteral("(Bitmap Image)"));
    auto *box = qobject_cast<QLineEdit *>(f->textBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());

    // The stored picture, shown unchanged; Undo after a paste gets it back from the field.
    frmOLE *w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Caption(), QStringLiteral("Bitmap Image"));
    EXPECT_EQ(w->OLE1->lblSize->text(), QStringLiteral("3000 byte(s)"));
    EXPECT_EQ(w->Value(), Variant::byteArray(picture));
    trigger(w, "mnuECopy");
    putOnClipboard(sheet);
    trigger(w, "mnuEPaste");
    EXPECT_EQ(StoredOleObject::Parse(w->Value())->className, QStringLiteral("Calc.Sheet"));
    trigger(w, "mnuEUndo");
    EXPECT_EQ(w->Value(), Variant::byteArray(picture));
    putOnClipboard(picture);

    // Closing it hands the object back, the same bytes: nothing the file does not hold already.
    clickOleButton(f);
    EXPECT_EQ(f->oleWindow(), nullptr);
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_EQ(objInFile(1), picture);

    // The Null of the next record: an empty window, which Undo keeps empty after a paste.
    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(f->Text(), QString());
    w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Caption(), QString());
    EXPECT_COM_ERROR(w->Value(), 31004);
    trigger(w, "mnuEPaste");
    trigger(w, "mnuEUndo");
    EXPECT_COM_ERROR(w->Value(), 31004);
    trigger(w, "mnuEPaste");
    EXPECT_FALSE(m_tbv->Dirty());

    // The user closes the window: the pasted picture becomes the field's and its column's value.
    QTest::keyClick(w->OLE1, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(f->oleWindow(), nullptr);
    EXPECT_EQ(f->Text(), QStringLiteral("(Bitmap Image)"));
    EXPECT_TRUE(m_tbv->Dirty());
    EXPECT_EQ(current(m_tbv, QStringLiteral("obj")), Variant::byteArray(picture));
    ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(objInFile(2), picture);
    EXPECT_EQ(objInFile(1), picture);

    // Bytes that are no object are described, and moving through the records changes none.
    m_tbv->MoveToGridRow(3);
    EXPECT_EQ(f->Text(), QStringLiteral("(bin)"));
    m_tbv->MoveToGridRow(1);
    EXPECT_FALSE(m_tbv->Dirty());
    EXPECT_EQ(objInFile(3), QByteArray("\x01\x02\x03", 3));
}

TEST_F(OleWindowTest, KeysAndDeactivationCloseTheWindowAndHandAChangeBack)
{
    txt *f = openPictures();
    ASSERT_NE(f, nullptr);
    QApplication::setActiveWindow(m_form);
    f->textBox()->setFocus();
    processEvents();
    const struct
    {
        const char *how;
        std::function<void(frmOLE *)> close;
    } cases[] = {
        {"Esc", [](frmOLE *w) { QTest::keyClick(w->OLE1, Qt::Key_Escape); }},
        {"F4", [](frmOLE *w) { QTest::keyClick(w->OLE1, Qt::Key_F4); }},
        {"Alt+Down", [](frmOLE *w) { QTest::keyClick(w->OLE1, Qt::Key_Down, Qt::AltModifier); }},
        {"the field's button", [&](frmOLE *) { clickOleButton(f); }},
        {"deactivation",
         [&](frmOLE *w) {
             QApplication::setActiveWindow(w);
             processEvents();
             QApplication::setActiveWindow(m_form);
         }},
    };
    putOnClipboard(sheet);
    for (const auto &c : cases) {
        m_tbv->MoveToGridRow(1);
        // F4 in the field opens the window.
        QTest::keyClick(f->textBox(), Qt::Key_F4);
        processEvents();
        frmOLE *w = f->oleWindow();
        ASSERT_NE(w, nullptr) << c.how;
        trigger(w, "mnuEPaste");
        c.close(w);
        processEvents();
        EXPECT_EQ(f->oleWindow(), nullptr) << c.how;
        EXPECT_EQ(f->Text(), QStringLiteral("(Calc.Sheet)")) << c.how;
        EXPECT_TRUE(m_tbv->Dirty()) << c.how;
        m_tbv->UndoEdit();
        processEvents();
    }
    // Shift+Esc is no closing key.
    QTest::keyClick(f->textBox(), Qt::Key_F4);
    processEvents();
    frmOLE *w = f->oleWindow();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->OLE1, Qt::Key_Escape, Qt::ShiftModifier);
    processEvents();
    EXPECT_EQ(f->oleWindow(), w);
}

TEST_F(OleWindowTest, OpenHandsTheStreamToTheDesktopOrSaysWhyNot)
{
    txt *f = openPictures();
    ASSERT_NE(f, nullptr);
    fakeDesktop(true);
    frmOLE *w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    emit w->menu(QStringLiteral("mnuO"))->menu()->aboutToShow();
    EXPECT_TRUE(w->menu(QStringLiteral("mnuOx"), 1)->Enabled());
    trigger(w, "mnuOx", 1);
    const QString handed = w->OLE1->lastOpenedFile();
    const QFileInfo info(handed);
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile opened(m_dir->filePath(QStringLiteral("opened")));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), StoredOleObject::Parse(picture)->stream);
    // Each opening its own file.
    trigger(w, "mnuOx", 1);
    EXPECT_NE(w->OLE1->lastOpenedFile(), handed);

    // No program for it: the user is told, and the window stays.
    fakeDesktop(false);
    ErrorDialogWatcher errors;
    trigger(w, "mnuOx", 1);
    processEvents();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(f->oleWindow(), w);

    // An empty window has nothing to open.
    m_tbv->MoveToGridRow(2);
    clickOleButton(f);
    w = clickOleButton(f);
    ASSERT_NE(w, nullptr);
    emit w->menu(QStringLiteral("mnuO"))->menu()->aboutToShow();
    EXPECT_FALSE(w->menu(QStringLiteral("mnuOx"), 1)->Enabled());
}
