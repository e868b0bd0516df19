// File > Backup/Compact on an Access file, with one of its tables open: the person is asked once about what
// will be done (a read-only copy, as Access files are only read here) and told what was done; the copy is
// beside the file, read-only, and the file itself is as it was.

#include "RoadHarness.h"

#include "Global.h"
#include "TreeNodes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {

class RoadBackupTest : public RoadTest
{
protected:
    static QByteArray hashOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }
};

TEST_F(RoadBackupTest, AnAccessFileIsCopiedAndThePersonIsToldSoBeforeAndAfter)
{
    const QString file = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray original = hashOf(file);

    start({file});
    ASSERT_TRUE(openTable(QStringLiteral("Shippers")));
    // Back to the connections window, on the file's connection.
    TreeNode *connection = Global::ConnectionNode(1);
    ASSERT_TRUE(connection);
    ASSERT_EQ(treeItem(connection->Text()), connection);
    answer(QStringLiteral("OK"), QStringLiteral("will be backed up"));
    answer(QStringLiteral("OK"), QStringLiteral("was backed up"));
    menu(QStringLiteral("File > Backup/Compact..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "a box did not show";

    const QString backup = m_dir->filePath(QStringLiteral("nwind;1.mdb"));
    const QList<SeenBox> seen = boxes().seen();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text,
              QStringLiteral("The database \"%1\" will be backed up to a read-only copy beside "
                             "it. Access files are only read here, so it will not be compacted.")
                  .arg(file));
    EXPECT_EQ(
        seen[1].text,
        QStringLiteral("The database was backed up to \"%1\" and the copy marked as read-only.").arg(backup));
    EXPECT_EQ(hashOf(backup), original);
    EXPECT_FALSE(QFileInfo(backup).permissions() &
                 (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_EQ(hashOf(file), original);
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
