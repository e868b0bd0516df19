#pragma once
// The utility global object: placeholder texts and the visual-style start-up.

#include "Variant.h"

#include <QObject>
#include <QString>

#include <vector>

class _Util
{
public:
    virtual ~_Util() = default;
    virtual void InitVisualStyle() = 0;
    virtual QString strFormat(const QString &strFmt, const std::vector<Variant> &Params) = 0;
};

class Util : public QObject, public _Util
{
    Q_OBJECT
public:
    explicit Util(QObject *parent = nullptr);
    static Util &instance();

    // Makes sure the widget style exists before the client creates its first window.
    Q_INVOKABLE void InitVisualStyle() override;
    // "{0}", "{1}"... replaced in turn by the parameters' texts in the user's locale.
    QString strFormat(const QString &strFmt, const std::vector<Variant> &Params) override;

    template<typename... Args> QString format(const QString &strFmt, const Args &...params)
    {
        return strFormat(strFmt, std::vector<Variant>{Variant(params)...});
    }
};
