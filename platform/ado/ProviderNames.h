#pragma once
// What a provider's name alone decides, where no engine's fact does: the data layer answers it, so that
// nothing above compares provider names.

#include <QString>

namespace ado {

// The find and filter dialogs write a date through Oracle's TO_DATE: Microsoft's Oracle provider, by any
// version of its name ("MSDAORA", "MSDAORA.1"; the name compared with its case).
bool writesDatesThroughToDate(const QString &providerName);
// The Jet provider, by any version of its name: the file formats it reads are only read here.
bool isJetProvider(const QString &providerName);

} // namespace ado
