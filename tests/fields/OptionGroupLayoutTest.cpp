// The option group apart from its window: which presentation a height allows and where its parts go,
// the marker frame's bands, the option lists a data format offers, and the per-choice tips.
#include "Convert.h"
#include "StdDataFormat.h"
#include "TestSupport.h"
#include "optChoices.h"
#include "optLayout.h"

#include <gtest/gtest.h>

namespace optionLayoutCases {
using namespace OptionLayout;

namespace {

// Three choices of 17 pixels, a label 40 pixels wide to the left, no border: 55 pixels for buttons.
Input threeChoices(int32_t height)
{
    Input in;
    in.width = 200;
    in.height = height;
    in.labelAlign = 3;
    in.labelWanted = true;
    in.labelWidth = 40;
    in.labelHeight = 14;
    in.minimumListWidth = 6;
    in.listCount = 3;
    in.buttonHeight = 17;
    in.comboHeight = 21;
    return in;
}

} // namespace

TEST(OptionLayout, PresentationByHeight)
{
    const auto with = [](Input in, auto change) {
        change(in);
        return in;
    };
    const struct
    {
        const char *what;
        Input in;
        Mode mode;
    } cases[] = {
        {"just tall enough for the buttons", threeChoices(55), ButtonMode},
        {"a pixel short of them", threeChoices(54), ListMode},
        {"30 pixels hold a list", threeChoices(30), ListMode},
        {"less is a combo box", threeChoices(29), ComboMode},
        {"free editing never shows buttons", with(threeChoices(500), [](Input &i) { i.freeEditable = true; }),
         ListMode},
        {"no choices need only the slack", with(threeChoices(4), [](Input &i) { i.listCount = 0; }),
         ButtonMode},
        {"a label above puts the buttons 16 lower",
         with(threeChoices(71), [](Input &i) { i.labelAlign = 1; }), ButtonMode},
        {"...so 70 pixels show a list", with(threeChoices(70), [](Input &i) { i.labelAlign = 1; }), ListMode},
        {"so does a border", with(threeChoices(70), [](Input &i) { i.borderStyle = 1; }), ListMode},
    };
    for (const auto &c : cases)
        EXPECT_EQ(arrange(c.in).mode, c.mode) << c.what;
    EXPECT_EQ(arrange(threeChoices(55)).neededHeight, 55);
    EXPECT_EQ(arrange(with(threeChoices(55), [](Input &i) { i.freeEditable = true; })).neededHeight, -1);
}

TEST(OptionLayout, LabelAndListArea)
{
    // Beside the list: the label's width and a 3-pixel gap go off the area.
    Placement p = arrange(threeChoices(55));
    EXPECT_TRUE(p.labelVisible);
    EXPECT_EQ(p.area, (Rect{43, 0, 157, 55}));
    EXPECT_EQ(p.firstButtonTop, 0);
    EXPECT_EQ(p.buttonLeft, 43);
    EXPECT_EQ(p.buttonWidth, 200 - 2 * 43);

    // Too little room left beside a wide label: the label is hidden and the choices take the width.
    Input wide = threeChoices(55);
    wide.labelWidth = 195;
    p = arrange(wide);
    EXPECT_FALSE(p.labelVisible);
    EXPECT_EQ(p.area, (Rect{0, 0, 200, 55}));

    // Above, with no width: no label, no room taken.
    Input above = threeChoices(40);
    above.labelAlign = 1;
    above.labelWanted = false;
    p = arrange(above);
    EXPECT_FALSE(p.labelVisible);
    EXPECT_EQ(p.area, (Rect{0, 0, 200, 40}));
    above.labelWanted = true;
    p = arrange(above);
    EXPECT_EQ(p.area, (Rect{0, 14, 200, 26}));

    // A frame takes the caption: the label goes and the buttons move in by 8.
    Input framed = threeChoices(80);
    framed.borderStyle = 1;
    p = arrange(framed);
    EXPECT_TRUE(p.frameVisible);
    EXPECT_FALSE(p.labelVisible);
    EXPECT_EQ(p.frame, (Rect{0, 0, 200, 3 * 17 + 16 + 4}));
    EXPECT_EQ(p.buttonLeft, 8);
    EXPECT_EQ(buttonTop(p, 17, 2), 2 * 17 + 16);
}

TEST(OptionLayout, ListAndComboGeometry)
{
    // A list without a border reaches past the area by its own border, which the covers hide: the
    // bottom one lies over the list's lower border.
    Placement p = arrange(threeChoices(40));
    ASSERT_EQ(p.mode, ListMode);
    EXPECT_EQ(p.list, (Rect{41, -2, 161, 44}));
    EXPECT_TRUE(p.coversVisible);
    EXPECT_EQ(p.coverLeft, (Rect{0, 0, 45, 40}));
    EXPECT_EQ(p.coverBottom, (Rect{0, 40, 201, 40}));
    Input bordered = threeChoices(40);
    bordered.borderStyle = 1;
    p = arrange(bordered);
    EXPECT_FALSE(p.coversVisible);
    EXPECT_EQ(p.list, (Rect{43, 0, 157, 40}));

    // A combo box taller than the area is centred on it (3.5 rounds to 4) under the marker frame.
    p = arrange(threeChoices(10));
    ASSERT_EQ(p.mode, ComboMode);
    EXPECT_EQ(p.combo, (Rect{41, -2 - 4, 161, 21}));
    EXPECT_TRUE(p.markerVisible);
    EXPECT_EQ(p.marker, (Rect{41, -2, 159, 12}));
    EXPECT_EQ(p.markerBox, (Rect{43, 0, 157, 17}));
    EXPECT_EQ(p.standardHeight, 17);

    // A three-dimensional border needs no marker; a flat one a 1-pixel band.
    Input raised = threeChoices(10);
    raised.borderStyle = 1;
    p = arrange(raised);
    EXPECT_FALSE(p.markerVisible);
    EXPECT_EQ(p.combo.left, 43);
    raised.appearance = 0;
    p = arrange(raised);
    EXPECT_TRUE(p.markerVisible);
    EXPECT_EQ(p.markerBox.height, 21 - 2);
    // No label and the standard size: nothing to frame against.
    Input bare = threeChoices(10);
    bare.labelWanted = false;
    EXPECT_FALSE(arrange(bare).markerVisible);
    bare.standardSize = false;
    EXPECT_TRUE(arrange(bare).markerVisible);
}

TEST(OptionLayout, MarkerBands)
{
    const struct
    {
        const char *what;
        Rect box;
        MarkerShapes shapes;
    } cases[] = {
        {"as the option group frames its list area",
         {2, 2, 157, 17},
         {{0, 0, 3, 30}, {0, 0, 159, 2}, {159, 0, 159, 30}, {0, 19, 159, 30}, {2, 2, 157, 17}}},
        {"at the marker's corner",
         {0, 0, 50, 10},
         {{0, 0, 1, 30}, {0, 0, 159, 0}, {50, 0, 159, 30}, {0, 10, 159, 30}, {0, 0, 50, 10}}},
        {"past its right and bottom edges",
         {5, 5, 400, 100},
         {{0, 0, 6, 30}, {0, 0, 159, 5}, {405, 0, 159, 30}, {0, 105, 159, 30}, {5, 5, 400, 100}}},
    };
    for (const auto &c : cases) {
        const MarkerShapes s = markerShapes(c.box.left, c.box.top, c.box.width, c.box.height, 159, 30);
        EXPECT_EQ(s.left, c.shapes.left) << c.what;
        EXPECT_EQ(s.top, c.shapes.top) << c.what;
        EXPECT_EQ(s.right, c.shapes.right) << c.what;
        EXPECT_EQ(s.bottom, c.shapes.bottom) << c.what;
        EXPECT_EQ(s.border, c.shapes.border) << c.what;
    }
}

TEST(OptionChoices, CaptionsCompletionAndTips)
{
    using namespace OptionChoices;
    EXPECT_EQ(StripAccelerators(QStringLiteral("&Yes")), QStringLiteral("Yes"));
    EXPECT_EQ(StripAccelerators(QStringLiteral("Salt && &Pepper")), QStringLiteral("Salt & Pepper"));

    const QStringList texts{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Bravo")};
    EXPECT_EQ(CompletionIndex(texts, QStringLiteral("br")), 2);
    EXPECT_EQ(CompletionIndex(texts, QStringLiteral("B")), 1);
    EXPECT_EQ(CompletionIndex(texts, QString()), 0);
    EXPECT_EQ(CompletionIndex(texts, QStringLiteral("x")), -1);

    ItemToolTips tips;
    ASSERT_TRUE(SplitItemToolTips(QStringLiteral("Status (1: open; 2: closed)"), tips));
    EXPECT_EQ(tips.general, QStringLiteral("Status"));
    EXPECT_TRUE(tips.complete);
    ASSERT_EQ(tips.entries.size(), 2);
    EXPECT_EQ(tips.entries[1], (QPair<QString, QString>{QStringLiteral("2"), QStringLiteral("closed")}));
    // An entry without ": " ends the reading; those before it stay.
    ASSERT_TRUE(SplitItemToolTips(QStringLiteral("Status (1: open; closed)"), tips));
    EXPECT_FALSE(tips.complete);
    EXPECT_EQ(tips.entries.size(), 1);
    EXPECT_FALSE(SplitItemToolTips(QStringLiteral("Status (1: open"), tips));
    EXPECT_FALSE(SplitItemToolTips(QStringLiteral("Status(1: open)"), tips));
}

TEST(OptionChoices, OptionListsOfADataFormat)
{
    using namespace OptionChoices;
    const auto s = [](const char *t) { return Variant(QString::fromUtf8(t)); };
    const struct
    {
        const char *what;
        int32_t type;
        const char *format;
        bool isList;
        std::vector<Variant> captions;
        std::vector<Variant> values;
        bool freeEditable;
    } cases[] = {
        {"no items", 1, "Options()", true, {}, {}, false},
        {"pairs",
         1,
         "Options(\"Yes\",1,\"No\",0)",
         true,
         {s("Yes"), s("No")},
         {Variant(1.0), Variant(0.0)},
         false},
        {"a comma inside quotes", 1, "Options(\"a,b\",1)", true, {s("a,b")}, {Variant(1.0)}, false},
        {"a doubled quote",
         1,
         "Options(\"say \"\"hi\"\"\",1)",
         true,
         {s("say \"hi\"")},
         {Variant(1.0)},
         false},
        {"an odd item is dropped", 1, "Options(\"a\",1,\"b\")", true, {s("a")}, {Variant(1.0)}, false},
        {"a trailing comma, no closing parenthesis",
         1,
         "Options(\"a\",1,",
         true,
         {s("a")},
         {Variant(1.0)},
         false},
        {"cut before the last parenthesis",
         1,
         "Options(\"A\",1),\"B\",2)",
         true,
         {s("A"), s("B")},
         {Variant(1.0), Variant(2.0)},
         false},
        {"a separated list",
         1,
         "Options(\";Mon;Tue;Wed\")",
         true,
         {s("Mon"), s("Tue"), s("Wed")},
         {s("Mon"), s("Tue"), s("Wed")},
         true},
        {"a separator and nothing after it", 1, "Options(5)", true, {}, {}, true},
        {"a stored list left empty", 1, "Options", true, {}, {}, false},
        {"lower case is no list", 1, "options(\"a\",1)", false, {}, {}, false},
        {"nor is another type", 0, "Options(\"a\",1)", false, {}, {}, false},
    };
    for (const auto &c : cases) {
        const OptionList list = ParseOptionList(c.type, QString::fromUtf8(c.format), Variant(QString()));
        EXPECT_EQ(list.isList, c.isList) << c.what;
        EXPECT_EQ(list.captions, c.captions) << c.what;
        EXPECT_EQ(list.values, c.values) << c.what;
        EXPECT_EQ(list.freeEditable, c.freeEditable) << c.what;
    }

    // The stored form: an array of (caption, value) pairs, each numbered from 1.
    SafeArray entries(vbVariant, 0, 1);
    for (int32_t i = 0; i < 2; ++i) {
        SafeArray pair(vbVariant, 1, 2);
        pair.set(1, Variant(i == 0 ? QStringLiteral("High") : QStringLiteral("Low")));
        pair.set(2, Variant(int32_t(9 - i)));
        entries.set(i, Variant(pair));
    }
    const QString saved = Convert::instance().strSavCvar(Variant(entries));
    const OptionList stored = ParseOptionList(1, QStringLiteral("Options"), Variant(saved));
    EXPECT_EQ(stored.captions, (std::vector<Variant>{s("High"), s("Low")}));
    EXPECT_EQ(stored.values, (std::vector<Variant>{Variant(int32_t(9)), Variant(int32_t(8))}));
}

} // namespace optionLayoutCases
