#pragma once
// The dialog that gives a connection string: the user picks a provider (the kinds of connection the
// engines offer, one of the installed ODBC drivers or data sources, any other ODBC data source or driver),
// fills in its fields and may test the connection. It starts empty for a new connection or from an
// existing connection string to edit it. A password goes into the string only when the user allows saving
// it. What each engine offers (a file, a server, a folder; its provider, default port...) is the engine's
// own description, which the program hands in (setOffers); the ODBC offers are the dialog's.

#include "ConnectionFields.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

class ConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    // An engine's offer is known by the number its description carries (connstr::ConnectionFields::kind);
    // the first four name those of the engines the program is built with. The ODBC offers are the
    // dialog's own, numbered apart: OdbcSource, a data source or driver the user names; OdbcDriver and
    // OdbcDataSource, one the driver manager lists, picked by its name.
    enum Kind {
        SQLiteFile = 0,
        PostgreSqlServer = 1,
        AccessFile = 2,
        TextFolder = 3,
        OdbcSource = 100,
        OdbcDriver,
        OdbcDataSource
    };

    explicit ConnectionDialog(QWidget *parent = nullptr);

    Kind kind() const;
    // The first provider of that kind.
    void setKind(Kind kind);
    // The installed driver or data source of that name; false when the driver manager lists none.
    bool chooseOdbc(Kind kind, const QString &name);
    // The driver's or data source's name for OdbcDriver and OdbcDataSource, else empty.
    QString odbcName() const;
    // The providers offered, as the user reads them.
    QStringList providerCaptions() const;
    // Fills the fields from a connection string; keys the fields do not show are kept and written back.
    void setConnectionString(const QString &text);
    QString connectionString() const;
    // The string to open the connection with: connectionString() with the password the user typed, also
    // when it is not to be saved. Kept in memory for the connection; never written or shown.
    QString openingString() const;
    // Opens and closes a connection with the present string (and the typed password, saved or not)
    // through the tester the program installed; empty on success, else the error's text; nothing when the
    // person stopped the try.
    std::optional<QString> testConnection() const;

    // The engines' offers, listed in this order (those after the ODBC offers last); the program hands in
    // its engines' descriptions. A dialog takes those handed in when it is made.
    static void setOffers(connstr::ConnectionOffers offers);

    // How a connection is tried: given a connection string, empty on success, else the error's text, and
    // nothing when the person stopped the try (the wait for a server) before it ended. The program installs
    // one over its data layer; without one the Test button is hidden.
    using Tester = std::function<std::optional<QString>(const QString &connectionString)>;
    static void setTester(Tester tester);

    // The installed ODBC drivers and data sources that the dialog offers as providers; the program
    // installs the lister over the driver manager.
    struct OdbcNames
    {
        QStringList drivers;
        QStringList dataSources;
    };
    using OdbcLister = std::function<OdbcNames()>;
    static void setOdbcLister(OdbcLister lister);

    // Connection strings as pairs: "key=value" separated by ";", a value in double quotes may hold ";"
    // (a doubled quote stands for one).
    static std::vector<std::pair<QString, QString>> parse(const QString &text);
    static QString compose(const std::vector<std::pair<QString, QString>> &pairs);
    static QString value(const std::vector<std::pair<QString, QString>> &pairs, const QString &key);

    // The fields, by the name each carries ("dataSource", "server", "port", "database", "user",
    // "password", "dsn", "driver", "odbcServer", "odbcPort", "odbcDatabase", "savePassword", "readOnly",
    // "header").
    QWidget *field(const QString &name) const;

private:
    void browse();
    void onTest();
    void showKind(Kind kind);
    bool readOdbcDriverString(const std::vector<std::pair<QString, QString>> &pairs);
    // The engine's offer of that kind; nullptr for the ODBC offers.
    const connstr::ConnectionFields *offer(Kind kind) const;
    // The offer that shows a string of that provider and those extended properties.
    const connstr::ConnectionFields *claimant(const QString &provider, const QString &extended) const;
    bool logsIn(Kind kind) const;

    const connstr::ConnectionOffers m_offers;
    // The default port the port field was last given, which a change to another server's offer replaces.
    int m_shownDefaultPort = 0;
    QComboBox *m_kind;
    QStackedWidget *m_pages;
    QPushButton *m_test;
    QLineEdit *m_file;
    QCheckBox *m_readOnly;
    QLineEdit *m_server;
    QSpinBox *m_port;
    QLineEdit *m_database;
    QLineEdit *m_dsn;
    QLineEdit *m_driver;
    QLineEdit *m_folder;
    QLineEdit *m_odbcServer;
    QLineEdit *m_odbcPort;
    QLineEdit *m_odbcDatabase;
    // Attributes of a driver's string that the fields do not show, written back as they came.
    QStringList m_otherOdbcAttributes;
    QCheckBox *m_header;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_savePassword;
    std::vector<std::pair<QString, QString>> m_otherKeys;
};

// Asks for a new connection string; nullopt when the user cancelled.
std::optional<QString> PromptNewConnection();
// Lets the user edit a connection string; nullopt when the user cancelled.
std::optional<QString> PromptEditConnection(const QString &current);
