#pragma once
// The about box of a deliverable: its title, version and legal notices from its version resource, a link
// to the maker's web page and a button that starts the system information program named in the
// registry. The control library shows its own; the program shows the same box with its own resource.

#include "Form.h"
#include "Registry.h"
#include "VersionInfo.h"

#include <array>

class QLabel;
class QPushButton;

class frmAbout : public Form
{
    Q_OBJECT
public:
    // `module` names the version resource ("fTb2", "Sondrel"); the caption is `captionPrefix` (the
    // deliverable's text 2503, "About ") followed by its title.
    frmAbout(const QString &module, const QString &captionPrefix, QWidget *parent = nullptr);
    // The control library's own box, captioned in the user's language.
    static frmAbout *forLibrary(QWidget *parent = nullptr);

    // Shows the box modally over `owner`.
    void ShowAbout(QWidget *owner = nullptr);

    // Runs the system information program the registry names; says so when there is none.
    void StartSysInfo();
    // A text value of the registry: true with the value (without a terminating NUL) read; false with
    // an empty value when the key or the value is missing, the value is longer than 1,024 characters or
    // is not a text.
    static bool GetKeyValue(HKEY keyRoot, const QString &keyName, const QString &subKeyRef, QString &keyVal);

    const VersionInfo &version() const { return m_version; }

    QLabel *lblProduct = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QLabel *lblWww = nullptr;
    std::array<QLabel *, 2> lblX{};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click() { StartSysInfo(); }
    void lblWww_Click();

protected:
    void Form_Load() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QString m_captionPrefix;
    VersionInfo m_version;
};
