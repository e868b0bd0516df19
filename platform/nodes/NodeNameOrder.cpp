/*
 * Compares names by the locale's collation without regard to case, then settles ties exactly.
 */
#include "NodeNameOrder.h"

#include <QLocale>

NodeNameOrder::NodeNameOrder()
    : m_collator(QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int NodeNameOrder::compare(const QString &a, const QString &b) const
{
    const int c = m_collator.compare(a, b);
    // "ABC" and "abc" tie above; here "ABC" comes first, as 0x41 is below 0x61.
    return c != 0 ? c : QString::compare(a, b);
}
