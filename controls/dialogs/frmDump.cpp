/*
 * Turns a text into rows of character codes, each above its characters, and shows them in a
 * read-only page. DumpLines needs no window; Dump puts its result on the page, and printed reads
 * it back.
 */
#include "frmDump.h"

#include "ComError.h"
#include "Runtime.h"

#include <QFontDatabase>
#include <QPlainTextEdit>

namespace {
constexpr int groupSize = 10;

// A control character would break the printed line: it shows as its picture.
QString printable(QChar c)
{
    // A tab, 9, becomes U+2409.
    if (c.unicode() < 0x20)
        return QString(QChar(0x2400 + c.unicode()));
    // Delete breaks the offset rule above, so its picture is named outright.
    if (c.unicode() == 0x7F)
        return QString(QChar(0x2421));
    return QString(c);
}
} // namespace

frmDump::frmDump(QWidget *parent)
    : Form(parent)
{
    setObjectName(QStringLiteral("frmDump"));
    setCaption(QStringLiteral("Dump"));
    m_page = new QPlainTextEdit(this);
    m_page->setObjectName(QStringLiteral("page"));
    m_page->setReadOnly(true);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_page->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setCentralWidget(m_page);
    resize(640, 320);
    Load();
}

frmDump::~frmDump() = default;

QStringList frmDump::DumpLines(const QString &text)
{
    // Counts UTF-16 units: a character beyond U+FFFF counts as two and takes two places.
    QStringList lines{QStringLiteral("Länge: ") + QString::number(text.size())};
    // 23 units give groups of 10, 10 and 3; an empty text leaves just the length line.
    for (qsizetype start = 0; start < text.size(); start += groupSize) {
        const QString group = text.mid(start, groupSize);
        QString codes;
        QString chars;
        for (const QChar c : group) {
            // Stays when Asc raises an error, and prints as 063.
            int code = '?';
            goPast("a character without a code is dumped as ?", [&] { code = Asc(QString(c)); });
            codes += QStringLiteral(" %1").arg(code, 3, 10, QLatin1Char('0'));
            chars += QLatin1Char(' ') + printable(c);
        }
        lines << codes + QStringLiteral(" | ") << chars;
    }
    return lines;
}

void frmDump::Dump(const QString &text)
{
    Show(vbModeless);
    m_page->clear();
    m_page->setPlainText(DumpLines(text).join(QLatin1Char('\n')));
}

QString frmDump::printed() const
{
    return m_page->toPlainText();
}
