// Feeds arbitrary bytes to the "HTML Format" reader: it must neither crash nor read outside the
// document, whatever offsets the header claims. A document it built itself must read back unchanged.
#include "HtmlFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fragment = HtmlFormat::ExtractHtmlFragment(bytes);
    if (fragment.size() > bytes.size())
        std::abort();
    (void)HtmlFormat::WrapPlainHtml(bytes);

    // The same body behind a header whose offsets come from the input, so that every offset path is
    // reached without the fuzzer having to guess the labels.
    if (size >= 8) {
        uint32_t start = 0, end = 0;
        memcpy(&start, data, 4);
        memcpy(&end, data + 4, 4);
        QByteArray doc = "Version:1.0\r\nStartFragment:" + QByteArray::number(start % 100000) +
                         "\r\nEndFragment:" + QByteArray::number(end % 100000) + "\r\n";
        doc += bytes.mid(8);
        const QString cut = HtmlFormat::ExtractHtmlFragment(doc);
        if (cut.size() > doc.size())
            std::abort();
    }

    // Round trip: whatever text the input decodes to comes back from a document built around it.
    const QString text = QString::fromUtf8(bytes);
    const QByteArray doc =
        HtmlFormat::BuildCfHtml(text, QStringLiteral("<HTML><BODY>"), QStringLiteral("</BODY></HTML>"));
    if (HtmlFormat::ExtractHtmlFragment(doc) != text)
        std::abort();
    return 0;
}
