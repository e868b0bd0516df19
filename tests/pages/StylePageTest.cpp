// The style page: the table control's axes, updatability and form layout shown as boxes and options,
// and written back bit by bit.
#include "PagesFixture.h"

#include "ppgStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

class StylePage : public PagesTest
{
protected:
    // Shows the host for the selection and returns its style page. The page is reached through
    // m_host, and a second call replaces that host, so a page pointer from an earlier call must
    // not be used afterwards. The cast is unchecked and relies on the page called "Style" being a
    // ppgStyle.
    ppgStyle *open(const QList<Extender *> &selection)
    {
        m_host = std::make_unique<PageHost>(selection);
        m_host->show();
        processEvents();
        return static_cast<ppgStyle *>(m_host->page(QStringLiteral("Style")));
    }
    void TearDown() override
    {
        // The dialog was built from extenders of controls on the design form, so it goes before
        // the base class tears down.
        m_host.reset();
        PagesTest::TearDown();
    }
    // The map's keys are the bit values themselves, so ticked boxes 1 and 4 give 5, which compares
    // directly with the control's property.
    static int ticked(const std::map<int, QCheckBox *> &boxes)
    {
        int bits = 0;
        for (const auto &[bit, box] : boxes)
            bits |= box->isChecked() ? bit : 0;
        return bits;
    }
    std::unique_ptr<PageHost> m_host;
};

} // namespace

TEST_F(StylePage, ShowsTheControlsBitsAndWritesThemBackUnchanged)
{
    struct Case
    {
        int resizing, autoResize, updatability, layout;
        int checkedLayout; // -1: no option
        const char *tip;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, "Simple uses neither scrolling nor automatically added controls"},
        {1, 2, 5, 1, 1, "HScroll displays a horizontal scrollbar if needed"},
        {3, 3, 7, 3, 3, "Autoplace places the design-time controls automatically on a scrollable panel"},
        {2, 1, 6, 7, 7, "Autocontrols works\nlike Autoplace and adds missing controls automatically"},
        {1, 0, 4, 2, -1, ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Tables of earlier cases stay on the form, so each case needs a name of its own for
        // extender() to find the right one.
        const QString name = QStringLiteral("tbv%1").arg(++n);
        tbv *t = addDesignTable(name, {{"id"}});
        t->setAllowCellResizing(c.resizing);
        t->setAutoResize(c.autoResize);
        t->setUpdatability(c.updatability);
        t->setFormLayout(c.layout);
        ppgStyle *page = open({extender(name)});
        EXPECT_EQ(ticked(page->chkAllowCellResizing), c.resizing) << name.toStdString();
        EXPECT_EQ(ticked(page->chkAutoResize), c.autoResize) << name.toStdString();
        EXPECT_EQ(ticked(page->chkUpdatability), c.updatability) << name.toStdString();
        // Where -1 is expected, no option may be checked.
        for (const auto &[index, option] : page->optFormLayout)
            EXPECT_EQ(option->isChecked(), index == c.checkedLayout) << name.toStdString() << " " << index;
        EXPECT_EQ(page->lblFormLayoutTip->text(), QString::fromLatin1(c.tip));
        EXPECT_FALSE(page->Changed());
        // Called directly although the page has just reported no change: in the last case layout 2
        // must still turn into 0.
        page->ApplyChanges();
        EXPECT_EQ(t->AllowCellResizing(), c.resizing);
        EXPECT_EQ(t->AutoResize(), c.autoResize);
        EXPECT_EQ(t->Updatability(), c.updatability);
        // A layout the page does not offer becomes the page's own choice, 0 on a new page.
        EXPECT_EQ(t->FormLayout(), c.checkedLayout < 0 ? 0 : c.layout);
        m_host->reject();
    }
}

TEST_F(StylePage, ClicksMarkThePageChangedAndApplyWritesOnlyTheFirstControl)
{
    tbv *first = addDesignTable(QStringLiteral("tbvA"), {{"id"}});
    tbv *second = addDesignTable(QStringLiteral("tbvB"), {{"id"}});
    for (tbv *t : {first, second}) {
        t->setAllowCellResizing(1);
        t->setUpdatability(7);
        t->setFormLayout(0);
    }
    // The order of the selection matters: tbvA comes first and is the one Apply writes to.
    ppgStyle *page = open({extender(QStringLiteral("tbvA")), extender(QStringLiteral("tbvB"))});
    EXPECT_FALSE(m_host->applyEnabled());
    // A click toggles one bit: resizing 1 gains bit 2 and becomes 3, while updatability 7 loses
    // bit 2 below and becomes 5.
    page->chkAllowCellResizing[2]->click();
    EXPECT_TRUE(m_host->applyEnabled());
    page->chkUpdatability[2]->click();
    page->optFormLayout[3]->click();
    EXPECT_EQ(page->formLayoutChoice(), 3);
    m_host->applyButton()->click();
    EXPECT_EQ(first->AllowCellResizing(), 3);
    EXPECT_EQ(first->Updatability(), 5);
    EXPECT_EQ(first->FormLayout(), 3);
    // The second control keeps the values set before the page was opened.
    EXPECT_EQ(second->AllowCellResizing(), 1);
    EXPECT_EQ(second->Updatability(), 7);
    EXPECT_EQ(second->FormLayout(), 0);
    m_host->reject();
}
