#pragma once
// The user's locale as every conversion sees it. It follows QLocale's default; tests and the settings
// replace it so that texts read and written as numbers and dates are predictable (en-US, de-DE).

#include <QLocale>

QLocale userLocale();
void setUserLocale(const QLocale &locale);

// Sets a locale for the lifetime of a scope and restores the previous one.
class ScopedUserLocale
{
public:
    explicit ScopedUserLocale(const QLocale &locale)
        : m_previous(userLocale())
    {
        setUserLocale(locale);
    }
    ~ScopedUserLocale() { setUserLocale(m_previous); }
    ScopedUserLocale(const ScopedUserLocale &) = delete;
    ScopedUserLocale &operator=(const ScopedUserLocale &) = delete;

private:
    QLocale m_previous;
};
