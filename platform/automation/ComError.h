#pragma once
// The error model: a failed call throws ComError; code that goes on after a failed step keeps the
// last error in the per-thread Err state, as the callers' "on error resume" style expects.

#include <QString>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

// Run-time error numbers the program raises and tests for.
namespace vbErr {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int FileNotFound = 53;
constexpr int InvalidUseOfNull = 94;
constexpr int ObjectRequired = 424;
constexpr int CantCreateObject = 429;
constexpr int ObjectDoesntSupport = 438;
constexpr int InvalidPropertyValue = 380;
constexpr int ObjectVariableNotSet = 91;
} // namespace vbErr

class ComError : public std::exception
{
public:
    ComError() = default;
    explicit ComError(int number, QString description = {}, QString source = {}, QString helpFile = {},
                      int helpContext = 0);

    int number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }
    const QString &helpFile() const { return m_helpFile; }
    int helpContext() const { return m_helpContext; }
    const char *what() const noexcept override { return m_what.c_str(); }

    // The run time's own text for a standard error number ("Overflow", "Type mismatch"...).
    static QString standardDescription(int number);

private:
    int m_number = 0;
    QString m_description;
    QString m_source;
    QString m_helpFile;
    int m_helpContext = 0;
    std::string m_what;
};

// [[noreturn]] shorthand for raising a standard error with its run-time description.
[[noreturn]] void raiseError(int number, const QString &description = {}, const QString &source = {});

// The per-thread error state of the current procedure.
class ErrObject
{
public:
    int Number = 0;
    QString Source;
    QString Description;
    QString HelpFile;
    int HelpContext = 0;

    void Clear();
    void Raise(int number, const QString &source = {}, const QString &description = {},
               const QString &helpFile = {}, int helpContext = 0);
    // Take the fields of a caught error.
    void set(const ComError &e);
    ComError toComError() const;
    explicit operator bool() const { return Number != 0; }
};

ErrObject &Err();

// Notes a failure gone past with its reason in the log category "sondrel.errors.gonePast", for a
// developer only: turn it on with QT_LOGGING_RULES="sondrel.errors.gonePast.debug=true". Nothing of it
// is ever shown to the user.
void noteGonePast(const char *reason, const ComError &error);

// The idiom for going on after a step that may fail. `reason` says why the caller may go past a failure
// there ("a control without a window has no colour to set"); a failure the user must know of (a save, a
// value written, an open that leaves nothing) is never gone past but shown or recorded. Runs `step`; a
// ComError is recorded in Err and noted with its reason; returns whether the step succeeded.
template<std::size_t N, typename F> bool goPast(const char (&reason)[N], F &&step)
{
    static_assert(N > 1, "say why the failure may be gone past");
    try {
        step();
        return true;
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast(reason, e);
        return false;
    }
}

// The same for a caller that reads nothing of the failure: it is noted with its reason and Err is left
// clean, failed or not, so no later reader of Err takes it for its own step's failure.
template<std::size_t N, typename F> bool goPastAndClear(const char (&reason)[N], F &&step)
{
    static_assert(N > 1, "say why the failure may be gone past");
    const bool done = goPast(reason, std::forward<F>(step));
    Err().Clear();
    return done;
}
