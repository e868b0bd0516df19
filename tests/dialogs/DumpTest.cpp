// The dump window: the length line, then per group of ten characters their Windows-1252 codes and the
// characters themselves.
#include "frmDump.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(DumpWindow, PrintsCodesAndCharactersInGroupsOfTen)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {"Länge: 0"}},
        {QStringLiteral("A"), {"Länge: 1", " 065 | ", " A"}},
        // Windows-1252 codes, a character the code page lacks as "?", a tab shown as its picture.
        {QStringLiteral("€é\tΩ"),
         {"Länge: 4", " 128 233 009 063 | ", QStringLiteral(" € é ") + QChar(0x2409) + QStringLiteral(" Ω")}},
        {QStringLiteral("abcdefghijklmnopqrstuvwxy"),
         {"Länge: 25", " 097 098 099 100 101 102 103 104 105 106 | ", " a b c d e f g h i j",
          " 107 108 109 110 111 112 113 114 115 116 | ", " k l m n o p q r s t", " 117 118 119 120 121 | ",
          " u v w x y"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(frmDump::DumpLines(c.text), c.lines);
    }
}

TEST(DumpWindow, ShowsTheLatestDumpOnly)
{
    frmDump window;
    window.Dump(QStringLiteral("first text"));
    window.Dump(QStringLiteral("ok"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.Caption(), "Dump");
    EXPECT_EQ(window.printed(), "Länge: 2\n 111 107 | \n o k");
}
