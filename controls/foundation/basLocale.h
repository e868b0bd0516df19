#pragma once
// The control library's texts by number, in the user's language: German, English, Finnish, Italian,
// Portuguese or Swedish, else English. The language is chosen on a thread's first lookup and kept for
// the thread's life.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace basLocale {

// The text of `id` in the thread's language; an empty text where that language's block lacks the
// entry. An id that no table holds raises error 326.
QString LoadLocaleString(int32_t id);

// The text of `id` with its placeholders "{0}", "{1}"... filled from `parts`, in one pass: a part that
// itself reads like a placeholder stays as it is.
QString LoadLocaleString(int32_t id, const QStringList &parts);

} // namespace basLocale
