#pragma once
// The one-line texts a data format and its values are summed up by in the pages' grids.

#include "Variant.h"

#include <QString>

class StdDataFormat;

// "None", the format text (quoted with its week settings when they are not 0), "Chk(true, false,
// null)" for a check-box format, "?" for a type the pages do not edit.
QString FormatSummary(const StdDataFormat &format);
// Empty, Null, #date#, "string" (inner quotes as they stand), or the value's text.
QString ValueSummary(const Variant &value);
// Copies every setting, in the order the pages copy them.
void CopyDataFormat(const StdDataFormat &from, StdDataFormat &to);
