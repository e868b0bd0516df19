/*
 * Constructs the format object with its default values under the given parent.
 */
#include "StdDataFormat.h"

StdDataFormat::StdDataFormat(QObject *parent)
    : QObject(parent)
{
}
