#pragma once
// The order of a sorted node's children: the user's language without regard to case, as people read a
// list of names; names equal but for case keep a fixed order. Made for each sort, so a change of the
// language shows at the next one.

#include <QCollator>
#include <QString>

class NodeNameOrder
{
public:
    NodeNameOrder();
    int compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};
