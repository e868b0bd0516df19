#pragma once
// The control library's texts by number, in the user's language: German, English, Finnish, Italian,
// Portuguese or Swedish, else English. The language is chosen on a thread's first lookup and kept for
// the thread's life.

#include <QString>

#include <cstdint>

namespace basLocale {

// The text of `id` in the thread's language; an empty text where that language's block lacks the
// entry. An id that no table holds raises error 326.
QString LoadLocaleString(int32_t id);

} // namespace basLocale
