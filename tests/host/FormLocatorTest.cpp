/*
 * Checks a registry that ties a connection to a callback which finds forms by name. A lookup for a
 * connection asks its callback alone; a lookup with a null connection tries the callback
 * registered under null, then the others, until one returns a form. Each thread has its own
 * registry, which outlives a single test, so the fixture clears its keys afterwards. Call counters
 * show which callbacks were asked.
 */
#include "FormLocator.h"
#include "Connection.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test starts and ends with an empty registry of its thread.
class FormLocatorTest : public ::testing::Test
{
protected:
    // Runs while the fixture's members are still alive, so no callback pointing at their forms is
    // left for a later test. Not every test registers all three keys, so unregistering an absent
    // one has to be harmless.
    void TearDown() override
    {
        locator().unregisterConnection(nullptr);
        locator().unregisterConnection(a.get());
        locator().unregisterConnection(b.get());
    }
    static FormLocator &locator() { return FormLocator::instance(); }

    // A locator that knows one form name and counts the requests it gets.
    FormLocator::Locator knowing(const QString &name, QObject *form, int *asked = nullptr)
    {
        // Holds raw pointers, so the form and counter must live as long as lookups can reach the
        // callback. The count goes up before the name is compared, so misses count too.
        return [name, form, asked](const QString &requested) -> QObject * {
            if (asked)
                ++*asked;
            return requested == name ? form : nullptr;
        };
    }

    std::shared_ptr<ado::Connection> a = std::make_shared<ado::Connection>();
    std::shared_ptr<ado::Connection> b = std::make_shared<ado::Connection>();
    QObject formA, formB, formAny;
};

} // namespace

TEST_F(FormLocatorTest, EachConnectionAnswersWithItsOwnForms)
{
    locator().registerConnection(a.get(), knowing(QStringLiteral("customers"), &formA));
    locator().registerConnection(b.get(), knowing(QStringLiteral("customers"), &formB));
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("customers")), &formA);
    EXPECT_EQ(locator().FormByName(b.get(), QStringLiteral("customers")), &formB);
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("orders")), nullptr);

    // A second registration replaces the first; after unregistering nothing answers.
    locator().registerConnection(a.get(), knowing(QStringLiteral("orders"), &formB));
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("customers")), nullptr);
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("orders")), &formB);
    locator().unregisterConnection(a.get());
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("orders")), nullptr);
    // An unknown connection finds nothing and asks nobody.
    auto other = std::make_shared<ado::Connection>();
    // b still answers to "customers" here, so null shows that the lookup does not fall back on
    // other connections.
    EXPECT_EQ(locator().FormByName(other.get(), QStringLiteral("customers")), nullptr);
}

TEST_F(FormLocatorTest, ARequestWithoutConnectionAsksTheUnboundLocatorFirstThenTheOthersInOrder)
{
    int askedA = 0, askedB = 0;
    locator().registerConnection(a.get(), knowing(QStringLiteral("orders"), &formA, &askedA));
    locator().registerConnection(b.get(), knowing(QStringLiteral("orders"), &formB, &askedB));
    EXPECT_EQ(locator().FormByName(nullptr, QStringLiteral("orders")), &formA);
    // Both callbacks know "orders"; a was registered first and its answer ends the search.
    EXPECT_EQ(askedB, 0);

    locator().registerConnection(nullptr, knowing(QStringLiteral("orders"), &formAny));
    EXPECT_EQ(locator().FormByName(nullptr, QStringLiteral("orders")), &formAny);
    // The unbound locator serves only requests that name no connection.
    EXPECT_EQ(locator().FormByName(b.get(), QStringLiteral("orders")), &formB);
    EXPECT_EQ(locator().FormByName(nullptr, QStringLiteral("nothing")), nullptr);
    // One call came from the first null lookup and one from "nothing", which no callback knew. The
    // lookups answered by formAny and formB never reached a.
    EXPECT_EQ(askedA, 2);
}

TEST_F(FormLocatorTest, ARegistrationEndsWithItsConnection)
{
    int asked = 0;
    locator().registerConnection(a.get(), knowing(QStringLiteral("customers"), &formA, &asked));
    // Drops the last reference without unregistering, so the registry itself has to notice that
    // the connection is gone.
    a.reset();
    // A new connection may take the old one's address; the old locator must not answer for it.
    a = std::make_shared<ado::Connection>();
    EXPECT_EQ(locator().FormByName(a.get(), QStringLiteral("customers")), nullptr);
    // Address reuse is up to the allocator; this lookup would reach a leftover callback whatever
    // the new address is.
    EXPECT_EQ(locator().FormByName(nullptr, QStringLiteral("customers")), nullptr);
    EXPECT_EQ(asked, 0);
}

TEST_F(FormLocatorTest, EveryThreadHasARegistryOfItsOwn)
{
    locator().registerConnection(nullptr, knowing(QStringLiteral("customers"), &formAny));
    // Starts non-null, so a null afterwards can only come from the lookup. The join makes it safe
    // to read.
    QObject *seen = &formA;
    std::thread([&seen] {
        seen = FormLocator::instance().FormByName(nullptr, QStringLiteral("customers"));
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(locator().FormByName(nullptr, QStringLiteral("customers")), &formAny);
}
