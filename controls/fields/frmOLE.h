#pragma once
// The window a binary text field opens beside itself for the OLE object its value holds. The desktop
// has no OLE container and no object servers, so the window keeps the stored object as it came (its
// kind, type name, class and stream), shows what it is, hands the stream to the desktop's handler on
// Object > Open and moves whole objects through the clipboard. What it hands back is what it was given,
// byte for byte, unless the user pasted another object.
//
// The field answers its events: `WantsValue` (the window wants the field's value in `Value`, when it
// opens and on Edit > Undo), `HasNewValue` (a changed object on the way out, in `Value`) and
// `UnloadEvent` (the window is gone; the field drops it).

#include "Form.h"
#include "Variant.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class txt;

// The stand-in of the window's OLE container "OLE1": it holds one stored object and shows its type
// name, class and stream size where the object would be drawn.
class OleContainer : public QFrame
{
    Q_OBJECT
public:
    // Container kinds, as the stored header counts them less one.
    static constexpr int32_t oleLinked = 0;
    static constexpr int32_t oleEmbedded = 1;
    // Bytes stored as they are, with no object header (a picture, a document): shown and opened as
    // what their content is.
    static constexpr int32_t olePlain = 2;
    static constexpr int32_t oleNone = 3;
    // The clipboard's format for a whole stored object.
    static const QString mimeType;

    explicit OleContainer(QWidget *parent = nullptr);

    QString Class() const { return m_class; }
    int32_t OLEType() const { return m_kind; }
    const QByteArray &stream() const { return m_stream; }
    QString HostName() const { return m_hostName; }
    void setHostName(const QString &name) { m_hostName = name; }
    // 0 clip, 1 stretch, 2 automatic size, 3 zoom; an object without a picture looks alike in all.
    int32_t SizeMode() const { return m_sizeMode; }
    void setSizeMode(int32_t mode) { m_sizeMode = mode; }
    // No object server ever runs here, so a close never waits for one.
    bool AppIsRunning() const { return false; }

    void load(int32_t kind, const QString &className, const QByteArray &stream);
    // Bytes with no object header: their kind is read from their content (its media type is the class).
    void loadPlain(const QByteArray &bytes);
    void clear();
    // The shown description: the type name the window keeps for the object, and a picture's image.
    void describe(const QString &typeName);
    // The name of the plain bytes' kind ("PNG image"), empty for an object.
    QString plainKindName() const;

    // Puts the whole stored value on the clipboard.
    static void Copy(const QByteArray &value);
    // The stored value on the clipboard, empty when there is none that reads as an object.
    static QByteArray clipboardValue();
    static bool PasteOK() { return !clipboardValue().isEmpty(); }

    // Verb 0 and the "Open" item both hand the stream to the desktop's handler in a temporary file of
    // its own, which lives as long as the program. Error 31004 without an object, 31027 when the
    // desktop has no program for it.
    void DoVerb(int verb);
    // The file the last DoVerb handed over.
    QString lastOpenedFile() const { return m_lastFile; }

    QLabel *lblPicture = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblClass = nullptr;
    QLabel *lblSize = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The picture scaled into the container, never above its own size.
    void showPicture();

    QString m_class;
    int32_t m_kind = oleNone;
    QImage m_picture;
    QByteArray m_stream;
    QString m_hostName;
    int32_t m_sizeMode = 0;
    QString m_lastFile;
};

class frmOLE : public Form
{
    Q_OBJECT
public:
    // The client area as designed, in twips; the container fills it.
    static constexpr double designWidth = 5655;
    static constexpr double designHeight = 4950;

    explicit frmOLE(QWidget *parent = nullptr);
    ~frmOLE() override;

    // Asks the owner for its value, opens just below the field with its right edge on the field's
    // (above it when there is no room below) and marks the object unchanged.
    void Pop(txt *owner);

    // The object as a stored value (plain bytes as they came). Error 31004 while the window holds none.
    Variant Value() const;
    // Loads a stored value: an OLE object, or bytes without its header as they are (shown as what their
    // content is). Null and what is no bytes leave the window as it is.
    void setValue(const Variant &v);
    // The type name from the class's description in the registry, else the class itself.
    void zsGetTypeName();

    bool Changed() const { return fChanged; }
    QString TypeName() const { return strTypeName; }

    OleContainer *OLE1 = nullptr;

public slots:
    void mnuOx_Click(int index);
    void mnuEUndo_Click();
    void mnuECopy_Click();
    void mnuEPaste_Click();
    void mnuVSize_Click(int index);

signals:
    void HasNewValue();
    void WantsValue();
    void UnloadEvent();

protected:
    void Form_Load() override;
    void Form_KeyDown(int &keyCode, int shift) override;
    void Form_Deactivate() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;

private:
    // Shows the error of a step the user asked for, in the library's error dialog.
    void showFailure();
    void setChanged(bool changed);
    void mnuE_Opening();
    void mnuO_Opening();
    void CheckSizeMenu();

    bool fChanged = false;
    // An error dialog of the window's own is open: the focus it takes does not close the window.
    bool fInDialog = false;
    QString strTypeName;
    // The value as loaded or pasted: handed back unchanged while the object is the one it holds.
    QByteArray m_loaded;
};
