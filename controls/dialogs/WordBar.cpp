/*
 * Fills a toolbar with drop-down menus of words and reports the word the user picks. Init stores
 * the fields, resets the lists and asks the toolbar to create itself; the toolbar's CreateBegin
 * and CreateEnd signals then set its style and add buttons and menu items. The word lists and the
 * toolbar share one numbering: a word's menu and its index in that menu's list make up its command
 * id, which Click turns back into the word. Choosing a field also refills the operator menu with
 * the templates that suit its type. Each toolbar call may fail alone without stopping the rest.
 */
#include "WordBar.h"

#include "ComError.h"
#include "ImageList.h"
#include "ProviderNames.h"
#include "Recordset.h"
#include "ToolbarWindow.h"
#include "wct.h"

#include <QPainter>
#include <QPixmap>

using namespace wordMenus;

namespace {

constexpr int32_t barStyle = 0x50001A40; // visible child; list, flat, wrapable, no divider
// One NUL character, so not the same as an empty caption; passed where a call is about a button's
// state or width and not its text.
const QString nulText = QString(QChar(0));

QPixmap kindPicture(const QString &kind)
{
    // The same grey and the same 19 by 11 size are set in makeImlWords; change them together, or
    // the background shows.
    const QColor mask(0xC0, 0xC0, 0xC0);
    QPixmap pm(19, 11);
    pm.fill(mask);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    if (kind == QLatin1String("D")) {
        // A drawn outline is one pixel larger than its numbers: this one covers columns 5 to 14
        // and rows 0 to 10, the full height of 11.
        p.drawRect(5, 0, 9, 10);
        p.drawLine(5, 3, 14, 3);
        p.fillRect(7, 5, 2, 2, QColor(0, 0, 128));
        p.fillRect(10, 7, 2, 2, QColor(0, 0, 128));
    } else if (kind == QLatin1String("B")) {
        p.drawRect(4, 0, 10, 10);
        p.drawLine(6, 5, 8, 7);
        p.drawLine(8, 7, 12, 2);
    } else {
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 19, 11), Qt::AlignCenter,
                   kind == QLatin1String("N") ? QStringLiteral("12") : QStringLiteral("ab"));
    }
    return pm;
}

} // namespace

QList<WordField> wordFieldsOf(const ado::Recordset *recordset)
{
    QList<WordField> fields;
    if (!recordset)
        return fields;
    goPast("a recordset whose fields cannot be read offers the fields read so far", [&] {
        // The cast is there only to call Fields() through a const pointer. The type is kept as a
        // plain number because FieldKind switches on it.
        for (const auto &f : const_cast<ado::Recordset *>(recordset)->Fields())
            fields.append({f->Name(), int(f->Type())});
    });
    return fields;
}

ImageList *WordBar::makeImlWords(QObject *parent)
{
    auto *images = new ImageList(parent);
    images->setImageSize(QSize(19, 11));
    images->setMaskColor(QColor(0xC0, 0xC0, 0xC0));
    // The key of each picture is the letter FieldKind returns. A field of kind "?" has no picture
    // here.
    for (const char *kind : {"N", "T", "D", "B"})
        images->Add(kindPicture(QString::fromLatin1(kind)), QString::fromLatin1(kind));
    return images;
}

WordBar::WordBar(wct *tbrWords, Dialog dialog, QObject *parent)
    : QObject(parent)
    , m_bar(tbrWords)
    , m_lists(dialog)
    , m_images(makeImlWords(this))
{
    tbrWords->setClass(1);
    // Connected before Init can call Create, since the bar is filled by these handlers.
    connect(tbrWords, &wct::CreateBegin, this, &WordBar::CreateBegin);
    connect(tbrWords, &wct::CreateEnd, this, &WordBar::CreateEnd);
    // The low word of a command message's wParam is the command id.
    connect(tbrWords, &wct::Command, this, [this](intptr_t wParam) { Click(LOWORD(wParam)); });
}

void WordBar::Init(const QList<WordField> &fields, const QString &providerName)
{
    // Fields, date style and lists must be ready before Create, because CreateEnd reads them.
    // Without the Reset, a second opening would add every word again after the old ones.
    m_fields = fields;
    m_datesThroughToDate = ado::writesDatesThroughToDate(providerName);
    m_lists.Reset();
    if (m_bar)
        goPast(
            "a toolbar the desktop cannot make leaves the dialog without words; its texts are typed instead",
            [&] { m_bar->Create(); });
}

void WordBar::CreateBegin()
{
    m_bar->setStyle(barStyle);
}

void WordBar::CreateEnd()
{
    goPast("a toolbar without a window takes no style; its buttons work all the same",
           [&] { m_bar->TbSetExtendedStyle(int32_t(TBSTYLE_EX_DRAWDDARROWS)); });
    goPast("a toolbar without a window takes no style; its buttons work all the same", [&] {
        m_bar->TbModifyStyle(int32_t(TBSTYLE_LIST | TBSTYLE_WRAPABLE), true);
        m_bar->TbModifyStyle(int32_t(TBSTYLE_TRANSPARENT), false);
    });
    const int w = m_bar->width();
    goPast("a toolbar without pictures shows its buttons' texts", [&] { m_bar->TbSetImageList(m_images); });

    struct ButtonDef
    {
        int id;
        uint8_t state;
        uint8_t style;
        const char *text;
        int image;
    };
    const ButtonDef buttons[] = {
        {commandId(menuFields, 0), TBSTATE_ENABLED, BTNS_DROPDOWN, "", 0},
        {commandId(menuRelOps, 0), TBSTATE_ENABLED, BTNS_DROPDOWN, "=", -1},
        {commandId(menuOps, 0), TBSTATE_ENABLED, BTNS_DROPDOWN, "AND", -1},
        {commandId(menuDesc, 0), TBSTATE_ENABLED | TBSTATE_HIDDEN, BTNS_BUTTON, "DESC", -1},
    };
    for (const ButtonDef &b : buttons) {
        // The find dialog has three lists and the filter dialog a fourth for DESC, so the DESC
        // button is passed over in the find dialog.
        if (menuOf(b.id) >= m_lists.listCount())
            continue;
        goPast("a button the toolbar refuses leaves its words out; the other buttons stay", [&] {
            m_bar->TbAddButton(b.id, b.state, b.style, QString::fromLatin1(b.text), b.image);
            m_bar->TbModifyButton(b.id, -1, -1, nulText, -1097, w);
        });
    }

    // Templates of every kind go in first, so that each gets its fixed index; SelectField then
    // cuts the menu down to one kind. With no fields that step is skipped and all of them stay on
    // offer.
    for (const WordEntry &t : RelOpTemplates(m_lists.dialog()))
        AddWord(menuRelOps, t);
    for (const WordEntry &op : OpWords())
        AddWord(menuOps, op);
    for (const WordField &f : std::as_const(m_fields)) {
        const QString kind = FieldKind(f.type);
        AddWord(menuFields, WordEntry{f.name, kind, 0, 0}, kind);
    }
    // The first field is the current one; without fields the Fields button keeps an empty face.
    if (const WordEntry *first = m_lists.entry(menuFields, 1))
        SelectField(*first);
}

void WordBar::AddWord(int menu, const WordEntry &entry, const QString &imageKey)
{
    // The list comes first because its index becomes the command id. If the toolbar then refuses
    // the item, the entry stays in the list and later ids still match.
    const int n = m_lists.AddWord(menu, entry);
    if (n < 0)
        return;
    goPast("a menu item the toolbar refuses leaves that word out; the others stay", [&] {
        // The space before a word with a picture is for the menu only; the list keeps the bare
        // word, so none is inserted into the text.
        if (imageKey.isEmpty())
            m_bar->TbAddButtonMenuItem(commandId(menu, 0), commandId(menu, n), entry.word);
        else
            m_bar->TbAddButtonMenuItem(commandId(menu, 0), commandId(menu, n), QLatin1Char(' ') + entry.word,
                                       Variant(imageKey));
    });
}

int WordBar::imageIndex(const QString &kind) const
{
    // Converts the image list's position, one higher, to the index the toolbar takes.
    return m_images->indexOf(Variant(kind)) - 1;
}

void WordBar::SelectField(const WordEntry &field)
{
    goPast("a button that keeps its former caption still inserts the chosen field", [&] {
        m_bar->TbModifyButton(commandId(menuFields, 0), -1, -1, field.word, imageIndex(field.kind), -1);
    });
    m_lists.setCurrentField(field);
    // A date field gives "D", or "O" when the provider wants TO_DATE; with "O" the menu below is
    // refilled with the seven TO_DATE templates alone.
    const QString t = TemplateKind(field.kind, m_datesThroughToDate);
    goPast("a menu the toolbar refuses to refill keeps the former field's operators", [&] {
        // Only the toolbar's menu is emptied. The list keeps all templates, so the ids added again
        // are the ones Click looks up.
        m_bar->TbDeleteButtonMenu(commandId(menuRelOps, 0));
        for (const int i : m_lists.RelOpItems(t))
            m_bar->TbAddButtonMenuItem(commandId(menuRelOps, 0), commandId(menuRelOps, i),
                                       m_lists.entry(menuRelOps, i)->word);
    });
}

void WordBar::Click(int id)
{
    const WordEntry *entry = m_lists.entryOfCommand(id);
    if (!entry)
        return;
    // Copied because the pointer leads into the lists, which SelectField changes and a receiver of
    // the signal could reset.
    const WordEntry chosen = *entry;
    if (menuOf(id) == menuFields)
        SelectField(chosen);
    emit WordChosen(chosen);
}

void WordBar::FocusChanged(bool orderField, bool gotFocus)
{
    if (!m_bar)
        return;
    // Each button has its own goPast, so one that is refused does not keep the others from
    // changing.
    for (const ButtonState &s : FocusStates(orderField, gotFocus))
        goPast("a button that keeps its state only offers a word the field may not take, refused when the "
               "text is used",
               [&] { m_bar->TbModifyButton(s.id, s.state, -1, nulText, -1097, -1); });
}
