#pragma once
// What the find dialog and the filter dialog share: placing controls in twips, the right-hand panel
// with its word bar, the pictures of their small buttons, the caption taken from the table control's
// host form, and a word inserted into a text field.

#include "Screen.h"
#include "WordMenus.h"

#include <QPixmap>
#include <QString>

class Form;
class QWidget;
class tbt;
class DialogHost;
class txt;

namespace dialogSupport {

using ::placeTwips;
double leftOf(const QWidget *w);
double topOf(const QWidget *w);
double widthOf(const QWidget *w);
double heightOf(const QWidget *w);
// Each setter skips a negative size, so a window made very small still places its other controls.
void setLeft(QWidget *w, double twips);
void setTop(QWidget *w, double twips);
void setWidth(QWidget *w, double twips);
void setHeight(QWidget *w, double twips);

// The pictures of the dialogs' buttons: "first", "previous", "next", "last", "delete".
QPixmap buttonPicture(const QString &name);
// A picture button of `size` twips square with a tool tip.
tbt *pictureButton(QWidget *parent, const QString &name, const QString &picture, const QString &toolTip);
// The size grip at the panel's bottom right corner.
tbt *sizeGrip(QWidget *parent);
// The borderless panel docked at the dialog's right edge, with its 3-D separator line at the left.
QWidget *rightPanel(QWidget *parent, double width);
// A multi-line text field with its label above the input.
txt *textField(QWidget *parent, const QString &name, const QString &caption);

// The caption of the owner's host window; the dialog keeps its own when there is none.
void takeHostCaption(Form *dialog, DialogHost *host);
// The provider name the word bar tells dialects by.
QString providerName(DialogHost *host);
// Inserts a word at the field's caret, replacing its selection.
void insertWord(txt *field, const wordMenus::WordEntry &word, const QString &separator);

} // namespace dialogSupport
