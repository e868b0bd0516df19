#pragma once
// The version resource of a deliverable: built into it from resources/version/<module>.ini (CMake:
// sondrel_version_info) and read by its about box and by the run time's App object.
//
// The file holds "Key=Value" lines: Title, ProductName, CompanyName, FileDescription, Version
// (major.minor.revision), LegalCopyright, LegalTrademarks, and WebAddress, the maker's web page that
// the about boxes link to.

#include <QString>

struct VersionInfo
{
    bool found = false;
    QString title;
    QString productName;
    QString companyName;
    QString fileDescription;
    QString legalCopyright;
    QString legalTrademarks;
    QString webAddress;
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The version resource of a module ("Sondrel", "fTb2"); `found` is false when none is built in.
VersionInfo versionInfo(const QString &module);
// Reads the text of a version file.
VersionInfo parseVersionInfo(const QString &text);
