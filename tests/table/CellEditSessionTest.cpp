// The state of one cell edit on its own: which steps owe the host its AfterCellEditorExit, the
// check-box right, writes from the editor, type-ahead, the popups' return and the read-only notice. No
// table control, no screen.
#include "CellEditSession.h"
#include "ComError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Runs a course of steps, one letter each: A announces the entry (BeforeCellEditorEnter), O opens a
// text cell, K opens a check-box cell the user may step, C closes. Returns how
// many AfterCellEditorExit events the closes raised.
int run(CellEditSession &s, const std::string &steps)
{
    int exits = 0;
    for (const char step : steps) {
        switch (step) {
        case 'A':
            s.AnnounceEntry();
            break;
        case 'O':
            s.Open(false);
            break;
        case 'K':
            s.Open(true);
            break;
        case 'C':
            exits += s.Close() ? 1 : 0;
            break;
        default:
            throw std::logic_error("unknown step");
        }
    }
    return exits;
}

} // namespace

TEST(CellEditSessionTest, EveryAnnouncedEntryIsFollowedByOneExit)
{
    struct Case
    {
        const char *steps;
        int exits;
        bool editing, checkCellEditable, exitDue;
    };
    const Case cases[] = {
        {"", 0, false, false, false},
        {"AO", 0, true, false, true},
        {"AOC", 1, false, false, false},
        // A second close owes nothing: the host hears one exit for one entry.
        {"AOCC", 1, false, false, false},
        // The host cancelled the entry: the cell still counts as edited and its exit is still owed.
        {"A", 0, false, false, true},
        {"AC", 1, false, false, false},
        // An edit the control closes without having announced it (a check-box cell left by code
        // before its entry event) raises no exit.
        {"OC", 0, false, false, false},
        {"AK", 0, true, true, true},
        {"AKC", 1, false, false, false},
        // A check-box cell's right ends with its edit; the next cell starts without it.
        {"AKCAO", 1, true, false, true},
        {"AOCAOCAKC", 3, false, false, false},
    };
    for (const Case &c : cases) {
        CellEditSession s;
        EXPECT_EQ(run(s, c.steps), c.exits) << c.steps;
        EXPECT_EQ(s.Editing(), c.editing) << c.steps;
        EXPECT_EQ(s.CheckCellEditable(), c.checkCellEditable) << c.steps;
        EXPECT_EQ(s.ExitEventDue(), c.exitDue) << c.steps;
    }
}

TEST(CellEditSessionTest, WritesFromTheEditorNestAndEndAlsoWhenTheyFail)
{
    CellEditSession s;
    EXPECT_FALSE(s.WritingFromEditor());
    {
        const CellEditSession::EditorWrite outer(s);
        EXPECT_TRUE(s.WritingFromEditor());
        {
            const CellEditSession::EditorWrite inner(s);
            EXPECT_TRUE(s.WritingFromEditor());
        }
        // The inner writer's end leaves the outer one writing.
        EXPECT_TRUE(s.WritingFromEditor());
    }
    EXPECT_FALSE(s.WritingFromEditor());

    // A refused write goes to the writer's caller; the column is not left thinking the editor writes.
    EXPECT_THROW(
        {
            const CellEditSession::EditorWrite writing(s);
            throw ComError(5, QStringLiteral("refused"), QString());
        },
        ComError);
    EXPECT_FALSE(s.WritingFromEditor());
}

TEST(CellEditSessionTest, TypeAheadLooksUpOnlyNewTextAndStartsAfreshInEachCell)
{
    struct Case
    {
        QString before, typed;
        bool lookUp;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("a"), true},
        {QStringLiteral("a"), QStringLiteral("ab"), true},
        // A key that changed nothing (an arrow, Shift) looks nothing up again.
        {QStringLiteral("ab"), QStringLiteral("ab"), false},
        {QStringLiteral("ab"), QStringLiteral("a"), true},
        // An empty text has nothing to complete.
        {QStringLiteral("a"), QString(), false},
    };
    for (const Case &c : cases) {
        CellEditSession s;
        s.TypedAnew(c.before);
        EXPECT_EQ(s.TypedAnew(c.typed), c.lookUp)
            << c.before.toStdString() << " -> " << c.typed.toStdString();
    }

    // The same first letter in the next cell is looked up there too.
    CellEditSession s;
    s.BeginValue(Variant(QStringLiteral("Pear")), true);
    EXPECT_TRUE(s.TypedAnew(QStringLiteral("a")));
    s.BeginValue(Variant(QStringLiteral("Plum")), true);
    EXPECT_TRUE(s.TypedAnew(QStringLiteral("a")));
    EXPECT_EQ(s.EntryValue().stringValue(), QStringLiteral("Plum"));
    EXPECT_TRUE(s.EditsDisplayValue());
    s.BeginValue(Variant(int32_t(3)), false);
    EXPECT_FALSE(s.EditsDisplayValue());
}

TEST(CellEditSessionTest, APopupsReturnSkipsOneFocusEntry)
{
    CellEditSession s;
    EXPECT_FALSE(s.TakePopupClosed());
    s.NotePopupClosed();
    s.NotePopupClosed();
    EXPECT_TRUE(s.TakePopupClosed());
    EXPECT_FALSE(s.TakePopupClosed());
    // No popup made yet: none is open.
    EXPECT_FALSE(s.ListPopupOpen());
    EXPECT_FALSE(s.ZoomBoxOpen());
    EXPECT_EQ(s.EditorField(), nullptr);
    EXPECT_FALSE(s.EditorVisible());
}

TEST(CellEditSessionTest, TheReadOnlyNoticeComesOnceForEachSource)
{
    CellEditSession s;
    const int first = 0, second = 0;
    EXPECT_FALSE(s.FirstReadOnlyNotice(nullptr));
    EXPECT_TRUE(s.FirstReadOnlyNotice(&first));
    EXPECT_FALSE(s.FirstReadOnlyNotice(&first));
    EXPECT_TRUE(s.FirstReadOnlyNotice(&second));
    // A source bound again after another is told again.
    EXPECT_TRUE(s.FirstReadOnlyNotice(&first));
}
