#pragma once
// The error model: a failed call throws ComError; code that goes on after a failed step keeps the
// last error in the per-thread Err state, as the callers' "on error resume" style expects.

#include <QString>
#include <exception>
#include <string>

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

// Runs `step` and records a ComError in Err instead of letting it escape; returns false on failure.
template<typename F> bool resumeNext(F &&step)
{
    try {
        step();
        return true;
    } catch (const ComError &e) {
        Err().set(e);
        return false;
    }
}
