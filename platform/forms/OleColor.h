#pragma once
// Colours as controls keep them in their properties and bags: 0x00BBGGRR for a colour of its own, and
// 0x800000nn for the desktop's colour number nn (window background, button face, highlight...), which
// follows the desktop's palette instead of being fixed when the control is set up.

#include <QColor>

#include <cstdint>

// System colour numbers the controls' defaults use.
constexpr int32_t vbScrollBars = int32_t(0x80000000u);
constexpr int32_t vbWindowBackground = int32_t(0x80000005u);
constexpr int32_t vbWindowText = int32_t(0x80000008u);
constexpr int32_t vbHighlight = int32_t(0x8000000Du);
constexpr int32_t vbHighlightText = int32_t(0x8000000Eu);
constexpr int32_t vbButtonFace = int32_t(0x8000000Fu);
constexpr int32_t vbGrayText = int32_t(0x80000011u);
constexpr int32_t vbButtonText = int32_t(0x80000012u);
constexpr int32_t vbInfoText = int32_t(0x80000017u);
constexpr int32_t vbInfoBackground = int32_t(0x80000018u);

bool isSystemOleColor(int32_t oleColor);
// The colour an OLE colour stands for now: a system colour is read from the application's palette.
// An invalid QColor for a system colour number the desktop does not have and for the other kinds of
// OLE colour (palette indexes), which nothing here can resolve.
QColor colorFromOle(int32_t oleColor);
