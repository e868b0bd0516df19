#pragma once
// What the control library knows of itself, as the run time's App object tells a component: its file,
// title and version from its version resource, and the help file its controls' help ids refer to.

#include <QObject>
#include <QString>

class LibraryApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Path READ Path)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(int Major READ Major)
    Q_PROPERTY(int Minor READ Minor)
    Q_PROPERTY(int Revision READ Revision)
    Q_PROPERTY(QString HelpFile READ HelpFile WRITE setHelpFile)

public:
    // The thread's instance.
    static LibraryApp &instance();

    // The folder of the library's file.
    QString Path() const;
    QString Title() const;
    int Major() const;
    int Minor() const;
    int Revision() const;
    QString HelpFile() const { return m_helpFile; }
    void setHelpFile(const QString &file) { m_helpFile = file; }

private:
    // A bare name: the library's folder goes in front of it when help is shown.
    QString m_helpFile = QStringLiteral("fTb2.chm");
};
