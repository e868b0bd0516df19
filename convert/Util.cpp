#include "Util.h"

#include "ComServer.h"
#include "Conversions.h"

#include <QApplication>
#include <QStyle>

Util::Util(QObject *parent)
    : QObject(parent)
{
}

Util &Util::instance()
{
    return globalObject<Util>();
}

void Util::InitVisualStyle()
{
    // Creating the style now means the first window is built with it and with its palette.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(QApplication::style()->standardPalette());
}

QString Util::strFormat(const QString &strFmt, const std::vector<Variant> &Params)
{
    QString text = strFmt;
    for (size_t i = 0; i < Params.size(); ++i) {
        const QString placeholder = QLatin1Char('{') + QString::number(i) + QLatin1Char('}');
        text.replace(placeholder, CStr(Params[i]));
    }
    return text;
}
