/*
 * Sizes the control from twips and hands the host's window handle, cut to 32 bits, to Module1.
 */
#include "fqLaunch.h"

#include "Conversions.h"
#include "MsdnLauncher.h"
#include "Screen.h"

fqLaunch::fqLaunch(QWidget *parent)
    : QWidget(parent)
{
    resize(twipsToPixelsX(1245), twipsToPixelsY(1200));
}

void fqLaunch::ShowTopic(const Variant &hwnd, const QString &strTopic)
{
    Module1::ShowMsdnTopic(quintptr(uint32_t(CLng(hwnd))), strTopic);
}
