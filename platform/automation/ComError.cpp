/*
 * Builds, throws and stores the run-time errors. A ComError is thrown by raiseError or
 * ErrObject::Raise, and a catcher that wants to go on copies it into the thread's ErrObject with
 * set, from which toComError can make an exception again.
 */
#include "ComError.h"

#include <QLoggingCategory>

namespace {
// The QtInfoMsg threshold keeps debug messages of this category off by default.
Q_LOGGING_CATEGORY(lcGonePast, "sondrel.errors.gonePast", QtInfoMsg)
} // namespace

void noteGonePast(const char *reason, const ComError &error)
{
    qCDebug(lcGonePast).noquote() << "went past error" << error.number() << error.description() << "-"
                                  << reason;
}

ComError::ComError(int number, QString description, QString source, QString helpFile, int helpContext)
    : m_number(number)
    , m_description(description.isEmpty() ? standardDescription(number) : std::move(description))
    , m_source(std::move(source))
    , m_helpFile(std::move(helpFile))
    , m_helpContext(helpContext)
{
    // Reads the members, because the parameters have been moved from by now. The description is
    // filled in last, so a "%1" inside it is not taken for a placeholder.
    m_what = QStringLiteral("Error %1: %2").arg(m_number).arg(m_description).toStdString();
}

QString ComError::standardDescription(int number)
{
    switch (number) {
    case 3:
        return QStringLiteral("Return without GoSub");
    case 5:
        return QStringLiteral("Invalid procedure call or argument");
    case 6:
        return QStringLiteral("Overflow");
    case 7:
        return QStringLiteral("Out of memory");
    case 9:
        return QStringLiteral("Subscript out of range");
    case 11:
        return QStringLiteral("Division by zero");
    case 13:
        return QStringLiteral("Type mismatch");
    case 52:
        return QStringLiteral("Bad file name or number");
    case 53:
        return QStringLiteral("File not found");
    case 70:
        return QStringLiteral("Permission denied");
    case 75:
        return QStringLiteral("Path/File access error");
    case 76:
        return QStringLiteral("Path not found");
    case 91:
        return QStringLiteral("Object variable or With block variable not set");
    case 94:
        return QStringLiteral("Invalid use of Null");
    case 380:
        return QStringLiteral("Invalid property value");
    case 424:
        return QStringLiteral("Object required");
    case 429:
        return QStringLiteral("ActiveX component can't create object");
    case 438:
        return QStringLiteral("Object doesn't support this property or method");
    case 449:
        return QStringLiteral("Argument not optional");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

// An empty description is replaced by the standard text in ComError's constructor.
void raiseError(int number, const QString &description, const QString &source)
{
    throw ComError(number, description, source);
}

void ErrObject::Clear()
{
    *this = ErrObject();
}

// Takes source before description, the reverse of ComError's order. The object itself stays
// unchanged; its fields change when a catcher calls set.
void ErrObject::Raise(int number, const QString &source, const QString &description, const QString &helpFile,
                      int helpContext)
{
    throw ComError(number, description, source, helpFile, helpContext);
}

void ErrObject::set(const ComError &e)
{
    Number = e.number();
    Source = e.source();
    Description = e.description();
    HelpFile = e.helpFile();
    HelpContext = e.helpContext();
}

ComError ErrObject::toComError() const
{
    return ComError(Number, Description, Source, HelpFile, HelpContext);
}

// Each thread gets its own object at its first call, and the reference holds until that thread
// ends.
ErrObject &Err()
{
    thread_local ErrObject err;
    return err;
}
