#include "TestSupport.h"

#include <QDir>
#include <QFile>

void PrintTo(const QString &text, std::ostream *os)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            shown += QLatin1String("\\n");
            break;
        case '\r':
            shown += QLatin1String("\\r");
            break;
        case '\t':
            shown += QLatin1String("\\t");
            break;
        default:
            shown += c.unicode() < 8 ? QStringLiteral("\\%1").arg(c.unicode())
                                     : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    *os << '"' << shown.toStdString() << '"';
}

int errorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ComError &e) {
        return e.number();
    }
    return 0;
}

ScopedRegistry::ScopedRegistry(const QString &folder)
    : m_previous(qgetenv("SONDREL_REGISTRY_DIR"))
    , m_hadPrevious(qEnvironmentVariableIsSet("SONDREL_REGISTRY_DIR"))
{
    qputenv("SONDREL_REGISTRY_DIR", QFile::encodeName(folder));
}

ScopedRegistry::~ScopedRegistry()
{
    if (m_hadPrevious)
        qputenv("SONDREL_REGISTRY_DIR", m_previous);
    else
        qunsetenv("SONDREL_REGISTRY_DIR");
}

namespace {

QString scratchBase()
{
    QString base = qEnvironmentVariable("SONDREL_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

} // namespace

TestFolder::TestFolder(const QString &prefix, Registry registry)
    : m_dir(scratchBase() + u'/' + prefix + QStringLiteral("-XXXXXX"))
{
    if (registry == OwnRegistry && m_dir.isValid())
        m_registry = std::make_unique<ScopedRegistry>(m_dir.path());
}

std::unique_ptr<TestFolder> makeTestFolder(const QString &prefix, TestFolder::Registry registry)
{
    return std::make_unique<TestFolder>(prefix, registry);
}

void TempFolderTest::SetUp()
{
    m_dir = makeTestFolder();
    ASSERT_TRUE(m_dir->isValid());
}
