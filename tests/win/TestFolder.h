#pragma once
// A temporary folder per test, under the scratch folder CTest names, with the registry store pointed
// into it so that no test touches the user's own settings.

#include "TestPrint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString base = qEnvironmentVariable("SONDREL_TEST_TMP");
        if (base.isEmpty())
            base = QDir::tempPath();
        QDir().mkpath(base);
        m_dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/win-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        qputenv("SONDREL_REGISTRY_DIR", m_dir->path().toUtf8());
    }
    void TearDown() override { qunsetenv("SONDREL_REGISTRY_DIR"); }

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
