#pragma once
// The word bar of the find and filter dialogs: a toolbar in a wct whose drop-down buttons offer the
// fields of the table control's recordset, the templates that suit the current field and the operators.
// It builds the bar anew each time the dialog opens, keeps the current field, and hands a chosen word to
// the dialog, which inserts it into the field that has the focus (the bar's buttons never take it).

#include "WordMenus.h"
#include "wct.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ImageList;

namespace ado {
class Recordset;
}

struct WordField
{
    QString name;
    int type = 0; // the ADO data type
};
// The fields of a recordset in field order; none without a recordset.
QList<WordField> wordFieldsOf(const ado::Recordset *recordset);

class WordBar : public QObject
{
    Q_OBJECT
public:
    // The bar's image list: pictures for number, text, date and Boolean fields, by their kind letter.
    static ImageList *makeImlWords(QObject *parent);

    WordBar(wct *tbrWords, wordMenus::Dialog dialog, QObject *parent = nullptr);

    // What the dialog's opening does: the lists start over and the bar is made again from the fields
    // and the connection's provider name (empty without a connection).
    void Init(const QList<WordField> &fields, const QString &providerName);
    // The filter dialog's target field got or lost the focus.
    void FocusChanged(bool orderField, bool gotFocus);

    const wordMenus::WordLists &lists() const { return m_lists; }
    ImageList *ImlWords() const { return m_images; }
    wct *bar() const { return m_bar; }

    // The bar's command: a button face or a menu item; ids of no list are ignored.
    void Click(int id);

signals:
    // The dialog inserts the word into its target field.
    void WordChosen(const wordMenus::WordEntry &word);

private:
    void CreateBegin();
    void CreateEnd();
    void AddWord(int menu, const wordMenus::WordEntry &entry, const QString &imageKey = QString());
    void SelectField(const wordMenus::WordEntry &field);
    int imageIndex(const QString &kind) const;

    QPointer<wct> m_bar;
    wordMenus::WordLists m_lists;
    ImageList *m_images;
    QList<WordField> m_fields;
    // The connection's provider writes dates through TO_DATE.
    bool m_datesThroughToDate = false;
};
