#include "ComServer.h"
#include "LateBinding.h"
#include "MsdnLauncher.h"
#include "Presenter.h"
#include "Registry.h"
#include "Screen.h"
#include "TestSupport.h"
#include "fqLaunch.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

namespace {

// Key under which all settings of these tests lie; set() takes its key argument relative to it.
const QString base = QString::fromLatin1(Module1::CollectionsKey);
// One text serves for a missing language, collection, file name or topic, so the tests compare the
// whole prompt.
const QString message = QStringLiteral("The MSDN Library could not be accessed.");

// A scratch registry and help folder, and a stand-in xdg-open first on PATH that writes what it was
// asked to open into a file.
class HelpLauncherTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because folder() and path() are needed by the lines that
        // follow.
        TempFolderTest::SetUp();
        m_opener = std::make_unique<StandInOpener>(folder());
        // Two collections of one language, each a help folder beside its collection file.
        for (const char *name : {"vs98", "msdn2001"}) {
            const QString dir = path(QStringLiteral("MSDN/%1").arg(QString::fromLatin1(name)));
            QDir().mkpath(dir);
            // Both folders hold a page of the same name, so only the folder in the opened address
            // tells which collection was chosen.
            QFile page(dir + QStringLiteral("/vbref.htm"));
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
            page.write("<html></html>");
        }
    }
    void TearDown() override
    {
        // The opener was built on the base class's folder, so it is released before the base class
        // cleans up.
        m_opener.reset();
        TempFolderTest::TearDown();
    }

public:
    // Public, as is collectionFile(), because the case lambdas call it through a HelpLauncherTest
    // reference, which C++ refuses for protected members inside the derived test class. An empty
    // key writes to the base key itself; otherwise "0x0409\0x0001" lands two levels below it. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void set(const QString &key, const QString &name, const QString &value)
    {
        ASSERT_TRUE(
            regWriteString(HKEY_LOCAL_MACHINE, key.isEmpty() ? base : base + u'\\' + key, name, value));
    }
    // Only the path goes into the registry; SetUp makes no such file. The help folder is the same
    // path without the extension: MSDN/vs98.col stands beside MSDN/vs98.
    QString collectionFile(const char *name) const
    {
        return path(QStringLiteral("MSDN/%1.col").arg(QString::fromLatin1(name)));
    }
    // The usual installation: language 1033 with both collections, the first one preferred.
    void install()
    {
        set(QString(), QStringLiteral("Language"), QStringLiteral("0x0409"));
        set(QStringLiteral("0x0409\\0x0001"), QStringLiteral("Filename"), collectionFile("vs98"));
        set(QStringLiteral("0x0409\\0x0002"), QStringLiteral("Filename"), collectionFile("msdn2001"));
    }

protected:
    // What the stand-in browser was last asked to open; empty when it was not started within seconds.
    QString opened() { return m_opener->opened(); }
    QString page(const char *collection) const
    {
        return QStringLiteral("file://") +
               QDir(path(QStringLiteral("MSDN/%1").arg(QString::fromLatin1(collection)))).absolutePath() +
               QStringLiteral("/vbref.htm");
    }

    std::unique_ptr<StandInOpener> m_opener;
};

} // namespace

// The cases share one registry and run in table order without a reset, so each row states only
// what it changes from the rows before. Moving or dropping a row can alter the outcome of later
// ones.
TEST_F(HelpLauncherTest, TheTopicOpensInTheCollectionTheRegistryLeadsTo)
{
    install();
    struct Case
    {
        const char *what;
        std::function<void(HelpLauncherTest &)> arrange;
        const char *collection; // where the topic opens; nullptr for the message
    };
    // The two lengths bracket the limit: BufferSize characters are one too many to read,
    // BufferSize - 1 is the longest name that still works.
    const QString longText(Module1::BufferSize, u'x');
    const QString fits(Module1::BufferSize - 1, u'y');
    const Case cases[] = {
        {"the preferred collection", [](HelpLauncherTest &t) { t.set("0x0409", "Preferred", "0x0002"); },
         "msdn2001"},
        {"no preferred one: the first collection",
         [](HelpLauncherTest &) { regDeleteValue(HKEY_LOCAL_MACHINE, base + "\\0x0409", "Preferred"); },
         "vs98"},
        {"a preferred name too long to read: the first collection",
         [&](HelpLauncherTest &t) { t.set("0x0409", "Preferred", longText); }, "vs98"},
        {"a preferred name that names no collection",
         [](HelpLauncherTest &t) { t.set("0x0409", "Preferred", "0x0009"); }, nullptr},
        {"a language too long to read, though its key exists",
         [&](HelpLauncherTest &t) {
             // Replaces the 0x0009 left by the previous case, so that the message can come only
             // from the language name.
             t.set("0x0409", "Preferred", "0x0001");
             t.set(QString(), "Language", longText);
             // A complete collection waits under the long name. If the name were read in full, the
             // topic would open and the case would fail.
             t.set(longText + "\\0x0001", "Filename", t.collectionFile("vs98"));
         },
         nullptr},
        {"the longest language name that fits",
         [&](HelpLauncherTest &t) {
             // This language has only a collection 0x0002 and no preferred one, so the first
             // collection means the first one present, not the one called 0x0001.
             t.set(QString(), "Language", fits);
             t.set(fits + "\\0x0002", "Filename", t.collectionFile("msdn2001"));
         },
         "msdn2001"},
        {"a collection without a file name",
         [](HelpLauncherTest &t) {
             t.set(QString(), "Language", "0x0409");
             // With no preferred name the first collection, 0x0001, is taken. It then lacks its
             // file name, and the message is expected although 0x0002 is still complete: the
             // lookup does not move on to the next one.
             regDeleteValue(HKEY_LOCAL_MACHINE, base + "\\0x0409", "Preferred");
             regDeleteValue(HKEY_LOCAL_MACHINE, base + "\\0x0409\\0x0001", "Filename");
         },
         nullptr},
        {"a language that names no key", [](HelpLauncherTest &t) { t.set(QString(), "Language", "0x0407"); },
         nullptr},
        {"no collections at all", [](HelpLauncherTest &) { regDeleteTree(HKEY_LOCAL_MACHINE, base); },
         nullptr},
    };
    for (const Case &c : cases) {
        c.arrange(*this);
        // A new presenter for each case, so that asked() counts the messages of this case alone.
        ScopedScriptedPresenter script;
        const bool shown = Module1::ShowMsdnTopic(0, QStringLiteral("vbref.htm"));
        if (c.collection) {
            EXPECT_TRUE(shown) << c.what;
            EXPECT_EQ(opened(), page(c.collection)) << c.what;
            EXPECT_TRUE(script->asked().empty()) << c.what;
        } else {
            EXPECT_FALSE(shown) << c.what;
            // Must be an ASSERT, since the lines below index the first message.
            ASSERT_EQ(script->asked().size(), 1u) << c.what;
            EXPECT_EQ(script->asked()[0].prompt, message) << c.what;
            EXPECT_EQ(script->asked()[0].title, QStringLiteral("fMLaunch")) << c.what;
            EXPECT_EQ(script->asked()[0].style, vbOKOnly) << c.what;
        }
    }
}

TEST_F(HelpLauncherTest, ATopicTheCollectionLacksGivesTheMessageAndNothingIsWritten)
{
    install();
    // Taken after install(), so the comparison at the end covers only what the lookups themselves
    // might write.
    const QByteArray before = [&] {
        QFile f(registryMachineFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The second name leads out of the vs98 folder and back to a page that does exist, so its
    // refusal does not come from a missing file. The empty name would lead to the folder itself.
    for (const char *topic : {"missing.htm", "../vs98/vbref.htm", ""}) {
        ScopedScriptedPresenter script;
        EXPECT_FALSE(Module1::ShowMsdnTopic(0, QString::fromLatin1(topic))) << topic;
        ASSERT_EQ(script->asked().size(), 1u) << topic;
        EXPECT_EQ(script->asked()[0].prompt, message) << topic;
    }
    QFile after(registryMachineFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(HelpLauncherTest, HostsPlaceTheControlByProgIdAndCallShowTopicLate)
{
    install();
    ASSERT_EQ(DllRegisterServer(), S_OK);
    {
        // The inner block lets the control go before the server is unregistered below.
        std::shared_ptr<QObject> object = CreateObject(QStringLiteral("fernquillMsdnLauncher.fqLaunch"));
        auto *launcher = qobject_cast<fqLaunch *>(object.get());
        ASSERT_NE(launcher, nullptr);
        EXPECT_TRUE(launcher->children().isEmpty());
        // At 96 dots per inch a pixel is 15 twips, which makes the control 83 by 80 pixels.
        EXPECT_EQ(launcher->width(), twipsToPixelsX(1245));
        EXPECT_EQ(launcher->height(), twipsToPixelsY(1200));
        ScopedScriptedPresenter script;
        invoke(object.get(), QStringLiteral("ShowTopic"),
               {Variant(int32_t(0)), Variant(QStringLiteral("vbref.htm"))});
        // install() sets no preferred collection, so the first one answers.
        EXPECT_EQ(opened(), page("vs98"));
        EXPECT_TRUE(script->asked().empty());
    }
    ASSERT_EQ(DllUnregisterServer(), S_OK);
}
