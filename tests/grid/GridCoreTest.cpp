// The typed grid's rules without a screen: logical coordinates over the caption row and column, the
// Value array forms, typed cells, check-box cells and their click cycle, and the property bag.
#include "GridCore.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Locale.h"
#include "StdDataFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

Variant row(std::vector<Variant> cells, int lower)
{
    return Variant(SafeArray::fromList(cells, lower));
}

Variant rows(std::vector<Variant> lines, int lower)
{
    return Variant(SafeArray::fromList(lines, lower));
}

} // namespace

TEST(GridCore, CoordinatesFollowTheCaptionRowAndColumn)
{
    const struct
    {
        bool captionRow, captionCol;
        int logicalRow, logicalCol, gridRow, gridCol, fixedRows, fixedCols;
    } cases[] = {
        {true, false, 1, 1, 1, 0, 1, 0},
        {true, true, 1, 1, 1, 1, 1, 1},
        {false, false, 1, 1, 0, 0, 0, 0},
        {false, true, 2, 0, 1, 0, 0, 1},
    };
    for (const auto &c : cases) {
        MemoryGridSurface surface;
        GridCore core(surface);
        core.setCaptionRow(c.captionRow);
        core.setCaptionCol(c.captionCol);
        core.setRows(3);
        core.setCols(2);
        EXPECT_EQ(core.gridRow(c.logicalRow), c.gridRow);
        EXPECT_EQ(core.gridCol(c.logicalCol), c.gridCol);
        EXPECT_EQ(core.logicalRow(c.gridRow), c.logicalRow);
        EXPECT_EQ(surface.fixedRows, c.fixedRows);
        EXPECT_EQ(surface.fixedCols, c.fixedCols);
        EXPECT_EQ(surface.rows(), 3 + (c.captionRow ? 1 : 0));
        EXPECT_EQ(surface.cols(), 2 + (c.captionCol ? 1 : 0));
        EXPECT_EQ(core.Rows(), 3);
        EXPECT_EQ(core.Cols(), 2);
    }
}

TEST(GridCore, ValueArrayForms)
{
    MemoryGridSurface surface;
    GridCore core(surface);
    core.setCols(2);
    core.setRows(2);
    core.letValue(0, 1, QStringLiteral("Field"));
    core.letValue(0, 2, QStringLiteral("Alias"));
    core.letValue(1, 1, QStringLiteral("a"));
    core.letValue(2, 2, QStringLiteral("b"));

    // -1 gives the data cells; -2 adds the captions (a caption row; no caption column, so columns
    // still start at 1).
    const Variant data = core.Value(-1, -1);
    ASSERT_TRUE(data.isArray());
    EXPECT_EQ(data.arrayValue().lbound(), 1);
    EXPECT_EQ(data.arrayValue().ubound(), 2);
    EXPECT_EQ(data.arrayValue().at(1).arrayValue().lbound(), 1);
    EXPECT_EQ(CStr(data.arrayValue().at(2).arrayValue().at(2)), "b");
    const Variant all = core.Value(-2, -2);
    EXPECT_EQ(all.arrayValue().lbound(), 0);
    EXPECT_EQ(all.arrayValue().at(0).arrayValue().lbound(), 1);
    EXPECT_EQ(CStr(all.arrayValue().at(0).arrayValue().at(2)), "Alias");

    // Assigning an array grows but never shrinks; index 0 goes to the captions.
    const struct
    {
        const char *what;
        Variant value;
        int rows, cols;
    } cases[] = {
        {"three rows grow the grid", rows({row({1, 2}, 1), row({3, 4}, 1), row({5, 6}, 1)}, 1), 3, 2},
        {"one row leaves two", rows({row({7}, 1)}, 1), 2, 2},
        {"a wider row grows the columns", rows({row({1, 2, 3}, 1)}, 1), 2, 3},
        {"captions through index 0", rows({row({QStringLiteral("x"), QStringLiteral("y")}, 1)}, 0), 2, 2},
    };
    for (const auto &c : cases) {
        MemoryGridSurface s;
        GridCore g(s);
        g.setCols(2);
        g.setRows(2);
        g.letValue(5, 5, c.value); // the position given is of no account for an array
        EXPECT_EQ(g.Rows(), c.rows) << c.what;
        EXPECT_EQ(g.Cols(), c.cols) << c.what;
    }
    MemoryGridSurface s;
    GridCore g(s);
    g.setCols(2);
    g.letValue(-1, -1, rows({row({QStringLiteral("x"), QStringLiteral("y")}, 1)}, 0));
    EXPECT_EQ(g.Text(0, 2), "y");

    // No data rows: the whole-grid read fails, setting Rows to 0 does not.
    g.setRows(0);
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_EQ(errorOf([&] { g.Value(-1, -1); }), vbErr::SubscriptOutOfRange);
    // The caption row alone can still be read with -2.
    EXPECT_EQ(g.Value(-2, -2).arrayValue().ubound(), 0);
}

TEST(GridCore, TypedCellsConvertThroughTheColumn)
{
    ScopedUserLocale locale(enUS);
    MemoryGridSurface surface;
    GridCore core(surface);
    core.setCols(3);
    core.setRows(1);
    core.setVarType(1, vbLong);
    core.setVarType(2, vbDouble);
    core.setNullAllowed(2, true);
    core.setVarType(3, vbString);

    core.letValue(1, 1, QStringLiteral("42"));
    EXPECT_EQ(core.Value(1, 1), Variant(int32_t(42)));
    EXPECT_EQ(core.Text(1, 1), "42");
    core.letValue(1, 2, 2.5);
    EXPECT_EQ(core.Value(1, 2), Variant(2.5));
    core.setText(1, 2, QString());
    EXPECT_TRUE(core.Value(1, 2).isNull()) << "an empty cell of a nullable column reads as Null";
    core.setText(1, 1, QStringLiteral("abc"));
    EXPECT_NE(errorOf([&] { core.Value(1, 1); }), 0) << "a text the type cannot read is an error";

    // An option list shows its captions and reads back the value behind them.
    auto format = std::make_shared<StdDataFormat>();
    format->setType(StdDataFormat::fmtCustom);
    format->setFormat(QStringLiteral("Options(\"-\",False,\"Nullable\",True)"));
    core.setVarType(3, vbVariant);
    core.setDataFormat(3, format);
    core.letValue(1, 3, true);
    EXPECT_EQ(core.Text(1, 3), "Nullable");
    EXPECT_EQ(core.Value(1, 3), Variant(true));
    core.setText(1, 3, QStringLiteral("-"));
    EXPECT_EQ(core.Value(1, 3), Variant(false));
    // A number column's list: its literals are numbers of another width than the column's Long; a
    // value that is no choice shows as itself, never as the list's text taken for a number format.
    auto types = std::make_shared<StdDataFormat>();
    types->setType(StdDataFormat::fmtCustom);
    types->setFormat(QStringLiteral("Options(\"Text\",202,\"Long\",3,\"AutoNumber\",0,\"Big\",100000)"));
    core.setVarType(2, vbLong);
    core.setNullAllowed(2, true);
    core.setDataFormat(2, types);
    const struct
    {
        Variant value;
        const char *text;
    } choices[] = {{int32_t(202), "Text"},   {int16_t(3), "Long"}, {int32_t(0), "AutoNumber"},
                   {int32_t(100000), "Big"}, {int32_t(7), "7"},    {Variant::null(), ""}};
    for (const auto &c : choices) {
        core.letValue(1, 2, c.value);
        EXPECT_EQ(core.Text(1, 2), QString::fromLatin1(c.text)) << c.text;
    }
    core.setText(1, 2, QStringLiteral("Text"));
    EXPECT_EQ(core.Value(1, 2), Variant(int32_t(202))) << "the choice in the column's type";
    core.setText(1, 2, QString());
    EXPECT_TRUE(core.Value(1, 2).isNull()) << "an empty cell is no choice, not the one of value 0";

    // Per-column settings stay when columns come and go; new ones get the defaults.
    core.setCols(1);
    core.setCols(3);
    EXPECT_EQ(core.VarType(1), vbLong);
    EXPECT_EQ(core.VarType(3), vbString);
    EXPECT_FALSE(core.NullAllowed(2));
    EXPECT_EQ(errorOf([&] { core.VarType(4); }), vbErr::SubscriptOutOfRange);
}

TEST(GridCore, CheckCellsAndTheirClickCycle)
{
    const struct
    {
        bool nullAllowed;
        std::vector<Variant> cycle;
    } cases[] = {
        {true, {Variant::null(), false, true, Variant::null()}},
        {false, {false, true, false}},
    };
    for (const auto &c : cases) {
        MemoryGridSurface surface;
        GridCore core(surface);
        core.setCols(1);
        core.setRows(1);
        core.setVarType(1, vbBoolean);
        core.setNullAllowed(1, c.nullAllowed);
        core.letValue(1, 1, Variant::null());
        EXPECT_EQ(surface.check(1, 0), GridSurface::Grey) << "Null shows the grey box";
        for (size_t i = 0; i + 1 < c.cycle.size(); ++i) {
            EXPECT_EQ(core.Value(1, 1), i == 0 && !c.nullAllowed ? Variant(false) : c.cycle[i]);
            core.letValue(1, 1, GridCore::nextCheckValue(core.Value(1, 1), c.nullAllowed));
            EXPECT_EQ(core.Value(1, 1), c.cycle[i + 1]) << "nullable " << c.nullAllowed << " step " << i;
        }
    }
    // New rows of a Boolean column are written again and get their picture.
    MemoryGridSurface surface;
    GridCore core(surface);
    core.setCols(1);
    core.setVarType(1, vbBoolean);
    core.setRows(3);
    EXPECT_EQ(surface.check(3, 0), GridSurface::Empty);
}

TEST(GridCore, ReducedGridKeepsTexts)
{
    MemoryGridSurface surface;
    GridCore core(surface, true);
    core.setCols(2);
    core.setVarType(1, vbBoolean);
    core.letValue(1, 1, QStringLiteral("007"));
    EXPECT_EQ(core.Value(1, 1), Variant(QStringLiteral("007")));
    EXPECT_EQ(surface.check(1, 0), GridSurface::None);
}

TEST(GridCore, WidthsWalkTheGivenBounds)
{
    MemoryGridSurface surface;
    GridCore core(surface);
    core.setCols(3);
    core.setColWidths(row({500, 600}, 2));
    EXPECT_EQ(surface.colWidth(1), 500);
    EXPECT_EQ(surface.colWidth(2), 600);
    core.setColWidths(Variant(7)); // not an array: nothing changes
    EXPECT_EQ(surface.colWidth(1), 500);
    // A width beyond the grid ends the walk; the ones before stand.
    core.setColWidths(row({700, 800, 900}, 2));
    EXPECT_EQ(surface.colWidth(2), 800);
    const Variant widths = core.ColWidths();
    EXPECT_EQ(widths.arrayValue().lbound(), 1);
    EXPECT_EQ(widths.arrayValue().ubound(), 3);
}

TEST(GridCore, PropertyBagRoundTripAndOrder)
{
    MemoryGridSurface surface;
    GridCore core(surface);
    core.setCols(2);
    core.setRows(1);
    core.letValue(0, 1, QStringLiteral("Field"));
    core.letValue(0, 2, QStringLiteral("Alias"));
    core.setColWidths(row({1500, 2500}, 1));
    const GridCore::Look defaults = GridCore::defaultLook(QStringLiteral("Sans,9"));
    GridCore::Look look = defaults;
    look.BackColor = int32_t(255);
    PropertyBag bag;
    core.WriteProperties(bag, look, defaults);

    // Only what differs from the defaults is kept, in the writing order.
    QStringList keys;
    for (const auto &entry : bag.entries())
        keys << entry.first;
    EXPECT_EQ(keys, QStringList({"BackColor", "ColWidths", "RowWidths", "Value", "Rows", "Cols"}));

    MemoryGridSurface other;
    GridCore copy(other);
    QStringList applied;
    copy.ReadProperties(bag, [&](const QString &key, const Variant &) { applied << key; });
    EXPECT_EQ(applied, QStringList({"BackColor"}));
    EXPECT_EQ(copy.Rows(), 1);
    EXPECT_EQ(copy.Cols(), 2);
    EXPECT_EQ(copy.Text(0, 1), "Field");
    EXPECT_EQ(copy.Text(0, 2), "Alias");
    EXPECT_EQ(other.colWidth(1), 2500);

    // A bag without keys leaves a new grid as it is: a caption row, two rows of one column.
    MemoryGridSurface fresh;
    GridCore blank(fresh);
    blank.ReadProperties(PropertyBag(), [](const QString &, const Variant &) {});
    EXPECT_TRUE(blank.CaptionRow());
    EXPECT_FALSE(blank.CaptionCol());
    EXPECT_EQ(blank.Rows(), 2);
    EXPECT_EQ(blank.Cols(), 1);
}
