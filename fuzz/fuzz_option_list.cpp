// Option lists are read from stored data formats, in the "Options(" text form and in the saved form
// held in TrueValue; binary field values get their display text from the OLE object header.
#include "ComError.h"
#include "Locale.h"
#include "StdDataFormat.h"
#include "basPimGridDataFormat.h"
#include "optChoices.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = [] {
        setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        return true;
    }();
    (void)once;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    Variant texts, values;
    basPimGrid::ParseOptions(QStringLiteral("Options(") + text, nullptr, texts, values, 1);
    basPimGrid::OptionsLookupValue(Variant(text), QStringLiteral("Options(") + text, nullptr);
    basPimGrid::OptionsValueOfText(Variant(text), QStringLiteral("Options(") + text, nullptr);
    // The text field's and the format page's reader, which splits only outside quotes.
    OptionChoices::ParseOptionList(StdDataFormat::fmtCustom, QStringLiteral("Options(") + text, Variant());

    // The saved form: one character per byte.
    StdDataFormat saved;
    saved.setType(StdDataFormat::fmtCustom);
    saved.setFormat(QStringLiteral("Options"));
    saved.setTrueValue(Variant(QString::fromLatin1(bytes)));
    basPimGrid::ParseOptions(QString(), &saved, texts, values, 1);
    basPimGrid::OptionsLookupValue(Variant(1), QString(), &saved);

    basPimGrid::BytesDisplayText(Variant::byteArray(bytes));
    return 0;
}
