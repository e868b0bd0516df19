#pragma once
// The memory figures of the benchmarks.

#include <QByteArray>
#include <QFile>

#include <malloc.h>

#include <cstddef>

// Anonymous memory the process holds, in bytes: the heap and the large pieces the data layer maps for
// itself (which the allocator's own counts do not see). Free heap pages are handed back first, so that
// the difference of two readings is what was kept in between.
inline size_t anonymousBytes()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return size_t(line.mid(10).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}
