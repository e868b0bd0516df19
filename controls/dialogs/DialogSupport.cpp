/*
 * Builds and places the small controls of a dialog in twips, and passes text between a dialog, its
 * host and its fields. Sizes and positions are kept in whole pixels, so a value read back in twips
 * can differ from the one set. New controls belong to the parent they are given, and their
 * position is left to the caller, the separator line inside the panel excepted. Calls that reach
 * the host or change a field run inside goPast, so a failure there leaves the default and the
 * dialog carries on.
 */
#include "DialogSupport.h"

#include "ComError.h"
#include "Connection.h"
#include "DialogHost.h"
#include "Form.h"
#include "Screen.h"
#include "tbt.h"
#include "txt.h"

#include <QFrame>
#include <QPainter>
#include <QPolygon>
#include <QVariant>

namespace dialogSupport {

double leftOf(const QWidget *w)
{
    return w->x() * Screen::TwipsPerPixelX();
}
double topOf(const QWidget *w)
{
    return w->y() * Screen::TwipsPerPixelY();
}
double widthOf(const QWidget *w)
{
    return w->width() * Screen::TwipsPerPixelX();
}
double heightOf(const QWidget *w)
{
    return w->height() * Screen::TwipsPerPixelY();
}
void setLeft(QWidget *w, double twips)
{
    w->move(twipsToPixelsX(twips), w->y());
}
void setTop(QWidget *w, double twips)
{
    w->move(w->x(), twipsToPixelsY(twips));
}
void setWidth(QWidget *w, double twips)
{
    // A negative width, as when too little room is left in a small window, changes nothing; zero
    // is still applied.
    if (twips >= 0)
        w->resize(twipsToPixelsX(twips), w->height());
}
void setHeight(QWidget *w, double twips)
{
    if (twips >= 0)
        w->resize(w->width(), twipsToPixelsY(twips));
}

// A name matched by no branch, "delete" among them, gets the cross.
QPixmap buttonPicture(const QString &name)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::white); // the buttons' mask colour
    QPainter p(&pm);
    // Blended edge pixels would differ from the mask colour and stay visible as a pale fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    // In both helpers x is the triangle's left edge: left(7) has its tip at 7 and its base at 12,
    // clear of the bar in columns 4 and 5.
    const auto left = [&](int x) { p.drawPolygon(QPolygon({{x + 5, 3}, {x + 5, 12}, {x, 7}})); };
    const auto right = [&](int x) { p.drawPolygon(QPolygon({{x, 3}, {x, 12}, {x + 5, 7}})); };
    if (name == QLatin1String("first")) {
        p.drawRect(4, 3, 2, 10);
        left(7);
    } else if (name == QLatin1String("previous")) {
        left(5);
    } else if (name == QLatin1String("next")) {
        right(6);
    } else if (name == QLatin1String("last")) {
        right(4);
        p.drawRect(10, 3, 2, 10);
    } else {
        p.setPen(QPen(QColor(0, 0, 0), 2));
        p.drawLine(4, 4, 11, 11);
        p.drawLine(11, 4, 4, 11);
    }
    return pm;
}

tbt *pictureButton(QWidget *parent, const QString &name, const QString &picture, const QString &toolTip)
{
    auto *b = new tbt(parent);
    b->setObjectName(name);
    b->setButtonPicture(tbt::pictureOnButton);
    b->setUseMaskColor(true);
    // Has to equal the white that buttonPicture fills with, or the picture's background is drawn
    // too.
    b->setMaskColor(0xFFFFFF);
    b->setPicture(buttonPicture(picture));
    b->setToolTip(toolTip);
    return b;
}

tbt *sizeGrip(QWidget *parent)
{
    auto *grip = new tbt(parent);
    grip->setObjectName(QStringLiteral("tbtGrip"));
    grip->setButtonPicture(tbt::glyphSizeGrip);
    // At 15 twips a pixel this is a square of 17 pixels.
    grip->resize(twipsToPixelsX(255), twipsToPixelsY(255));
    return grip;
}

QWidget *rightPanel(QWidget *parent, double width)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("pic1"));
    panel->resize(twipsToPixelsX(width), parent->height());
    auto *line = new QFrame(panel);
    line->setObjectName(QStringLiteral("linSeparator"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // Far taller than the panel, which clips it, so the line needs no resizing when the panel
    // grows.
    line->setGeometry(0, 0, 2, 4096);
    return panel;
}

txt *textField(QWidget *parent, const QString &name, const QString &caption)
{
    auto *field = new txt(parent);
    field->setObjectName(name);
    field->setMultiLine(true);
    field->setLabelAlign(1);
    field->setCaption(caption);
    return field;
}

void takeHostCaption(Form *dialog, DialogHost *host)
{
    goPast("a host without a caption leaves the dialog's own", [&] {
        const QString caption = host ? host->HostCaption() : QString();
        // Null stands for no host; a caption that is empty but not null is still taken over.
        if (!caption.isNull())
            dialog->setCaption(caption);
    });
}

QString providerName(DialogHost *host)
{
    QString name;
    goPast("a host without a connection has no provider, and the words of every engine are offered", [&] {
        if (host && host->Connection())
            name = host->Connection()->Provider();
    });
    return name;
}

void insertWord(txt *field, const wordMenus::WordEntry &word, const QString &separator)
{
    goPast("a word the field cannot take leaves the text as the user typed it", [&] {
        const wordMenus::Insertion in =
            wordMenus::InsertWord(field->Text(), field->SelStart(), field->SelLength(), word, separator);
        // The field's value, not only its text: the field shows its value again when it loses the focus.
        field->letValue(Variant(in.text));
        // Both positions count in the new text, so they can only be set after it.
        field->setSelStart(in.selStart);
        field->setSelLength(in.selLength);
    });
}

} // namespace dialogSupport
