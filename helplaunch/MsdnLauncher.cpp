#include "MsdnLauncher.h"

#include "Help.h"
#include "Presenter.h"
#include "Registry.h"

namespace {

// The text of the buffer: a value's text ends at its first NUL.
QString textOf(const QString &buffer)
{
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

// A read fails, leaving the buffer as it was, when the value does not fit the buffer.
bool readValue(HKEY key, const QString &name, QString &buffer)
{
    DWORD size = Module1::BufferSize;
    DWORD type = REG_NONE;
    QString data;
    if (RegQueryValueEx(key, name, &type, &data, &size) != ERROR_SUCCESS)
        return false;
    buffer = data;
    return true;
}

} // namespace

namespace Module1 {

bool ShowMsdnTopic(quintptr hwnd, const QString &strTopic)
{
    QString buffer(BufferSize, u' ');
    HKEY base = nullptr, language = nullptr, collection = nullptr;
    bool shown = false;
    // One pass that any failing step leaves early; the keys are closed below whatever was reached.
    do {
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QString::fromLatin1(CollectionsKey), 0, KEY_READ, &base) !=
            ERROR_SUCCESS)
            break;
        if (!readValue(base, QStringLiteral("Language"), buffer))
            break;
        if (RegOpenKeyEx(base, textOf(buffer), 0, KEY_READ, &language) != ERROR_SUCCESS)
            break;
        if (!readValue(language, QStringLiteral("Preferred"), buffer)) {
            // No preferred collection (or one too long to read): the first one will do. Should there be
            // none, the buffer keeps the language's name and opening the collection below fails.
            DWORD size = BufferSize;
            QString first;
            if (RegEnumKeyEx(language, 0, &first, &size) == ERROR_SUCCESS)
                buffer = first;
        }
        if (RegOpenKeyEx(language, textOf(buffer), 0, KEY_READ, &collection) != ERROR_SUCCESS)
            break;
        // A collection without a file name leaves its own name in the buffer, which the help viewer
        // then fails to open: the same message as for any other failure.
        readValue(collection, QStringLiteral("Filename"), buffer);
        shown = HtmlHelp(hwnd, textOf(buffer), HH_DISPLAY_TOPIC, strTopic) != 0;
    } while (false);
    for (HKEY key : {base, collection, language}) {
        if (key)
            RegCloseKey(key);
    }
    if (!shown)
        MsgBox(QStringLiteral("The MSDN Library could not be accessed."), vbOKOnly,
               QStringLiteral("fMLaunch"));
    return shown;
}

} // namespace Module1
