/*
 * Derives the library's folder from the address of its own code, and reads title and version
 * numbers through versionInfo, where the four getters must pass the same name to describe one
 * file.
 */
#include "LibraryApp.h"

#include "ComServer.h"
#include "VersionInfo.h"

#include <QFileInfo>

LibraryApp &LibraryApp::instance()
{
    return globalObject<LibraryApp>();
}

QString LibraryApp::Path() const
{
    return QFileInfo(com::libraryPathOf(reinterpret_cast<const void *>(&LibraryApp::instance)))
        .absolutePath();
}

QString LibraryApp::Title() const
{
    return versionInfo(QStringLiteral("fTb2")).title;
}

int LibraryApp::Major() const
{
    return versionInfo(QStringLiteral("fTb2")).major;
}

int LibraryApp::Minor() const
{
    return versionInfo(QStringLiteral("fTb2")).minor;
}

int LibraryApp::Revision() const
{
    return versionInfo(QStringLiteral("fTb2")).revision;
}
