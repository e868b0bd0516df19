/*
 * Splits the conversions into a pure virtual interface and the one QObject that implements it, so
 * the same code is reached by virtual call, through Qt's meta-object or through the thread's
 * global instance. Most writers have a matching reader: strSavCvar with varCstrSav, varAbytSavCvar
 * with varCabytSav, strBasicCvar with varCstrBasic. The SQL dialect is the only field the object
 * holds.
 */
#pragma once
// The conversion library's global object: typed conversions, NUL-terminated buffers, dates, hex dump,
// SQL and Basic literals and the saved form of variant arrays. Clients are bound to the order of the
// members in `_Convert`, so new members go at the end.

#include "Variant.h"

#include <QObject>
#include <QString>

enum cnvSlang : int32_t {
    Oracle = 0,
    Jet = 1,
};

class _Convert
{
public:
    virtual ~_Convert() = default;
    virtual cnvSlang gSqlSlang() const = 0;
    virtual void setgSqlSlang(cnvSlang value) = 0;
    virtual Variant varTNCvar(const int &VbVarType, const Variant &var1) = 0;
    virtual int32_t lngStrlen(const QString &sz) = 0;
    virtual QString strCsz(const QString &sz) = 0;
    virtual QString strSqlCvar(const Variant &var) = 0;
    virtual QString strSqlCvarDat(const Variant &varDate) = 0;
    virtual Variant varDatCstr(const QString &strG) = 0;
    virtual Variant varDatCvar(const Variant &var) = 0;
    virtual Variant varlngCvar(const Variant &var) = 0;
    virtual QString strHexStr(const QString &str1) = 0;
    // A value that is no array gives an empty text here, while varAbytSavCvar raises an error for
    // it.
    virtual QString strSavCvar(const Variant &v) = 0;
    virtual Variant varCstrSav(const QString &strDmp) = 0;
    // Reads from the array's lower bound; Null gives a Byte array without bounds instead of an
    // error.
    virtual Variant varCabytSav(const Variant &abytSav) = 0;
    virtual Variant varAbytSavCvar(const Variant &v) = 0;
    virtual Variant varTCvar(int VbVarType, const Variant &var1, bool EmptyPreserve = false,
                             bool NumericTranslation = false) = 0;
    // lngIdx counts in the array's own bounds and is moved past the form just read, so forms
    // stored one after another can be read in turn. With a lower bound of 1, a 6-byte form moves
    // it from 1 to 7. An error leaves it unchanged.
    virtual Variant varCabytSav2(const Variant &abytSav, int32_t &lngIdx) = 0;
    virtual QString strBasicCvar(const Variant &var) = 0;
    virtual Variant varCstrBasic(const QString &strBasic) = 0;
};

// QObject has to stay the first base class, as moc requires.
class Convert : public QObject, public _Convert
{
    Q_OBJECT
    Q_PROPERTY(int gSqlSlang READ gSqlSlangValue WRITE setgSqlSlangValue)

public:
    explicit Convert(QObject *parent = nullptr);

    // The calling thread's instance of the global object.
    static Convert &instance();

    cnvSlang gSqlSlang() const override { return m_gSqlSlang; }
    void setgSqlSlang(cnvSlang value) override { m_gSqlSlang = value; }
    Variant varTNCvar(const int &VbVarType, const Variant &var1) override;
    Q_INVOKABLE int32_t lngStrlen(const QString &sz) override;
    Q_INVOKABLE QString strCsz(const QString &sz) override;
    Q_INVOKABLE QString strSqlCvar(const Variant &var) override;
    Q_INVOKABLE QString strSqlCvarDat(const Variant &varDate) override;
    Q_INVOKABLE Variant varDatCstr(const QString &strG) override;
    Q_INVOKABLE Variant varDatCvar(const Variant &var) override;
    Q_INVOKABLE Variant varlngCvar(const Variant &var) override;
    Q_INVOKABLE QString strHexStr(const QString &str1) override;
    Q_INVOKABLE QString strSavCvar(const Variant &v) override;
    Q_INVOKABLE Variant varCstrSav(const QString &strDmp) override;
    Q_INVOKABLE Variant varCabytSav(const Variant &abytSav) override;
    Q_INVOKABLE Variant varAbytSavCvar(const Variant &v) override;
    // Default arguments follow the static type of the call, so these must stay equal to those in
    // `_Convert`.
    Variant varTCvar(int VbVarType, const Variant &var1, bool EmptyPreserve = false,
                     bool NumericTranslation = false) override;
    Variant varCabytSav2(const Variant &abytSav, int32_t &lngIdx) override;
    Q_INVOKABLE QString strBasicCvar(const Variant &var) override;
    Q_INVOKABLE Variant varCstrBasic(const QString &strBasic) override;

private:
    // The Qt property carries the dialect as an int; both accessor pairs work on the same field.
    int gSqlSlangValue() const { return m_gSqlSlang; }
    void setgSqlSlangValue(int value) { m_gSqlSlang = cnvSlang(value); }

    cnvSlang m_gSqlSlang = Oracle;
};
