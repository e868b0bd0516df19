/*
 * Lets the user pick a kind of connection, fill in its page and get a connection string, and reads
 * such a string back into the same fields. The provider list is filled once, in the constructor,
 * from the installed offers and the ODBC names; its current item decides the page shown and the
 * keys written. Reading goes from parse through claimant or the ODBC branches to setKind and then
 * the fields; writing goes from the fields through connectionString to compose. Keys without a
 * field are kept aside and written back at the end.
 */
#include "ConnectionDialog.h"

#include "HostPort.h"
#include "Presenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// One tester serves all dialogs. It is empty until setTester is called, and the constructor looks
// at it to show or hide the test button, so it has to be set before a dialog is built.
ConnectionDialog::Tester &tester()
{
    static ConnectionDialog::Tester t;
    return t;
}

ConnectionDialog::OdbcLister &odbcLister()
{
    static ConnectionDialog::OdbcLister l;
    return l;
}

// Each dialog copies this list when it is built, so a later setOffers affects only dialogs made
// after it.
connstr::ConnectionOffers &installedOffers()
{
    static connstr::ConnectionOffers offers;
    return offers;
}

using Shape = connstr::ConnectionFields::Shape;

// The pages of the stack: one per shape of an engine's offer (the offers of one shape share its fields),
// one per ODBC offer.
enum Page { FilePage, ServerPage, FolderPage, OdbcSourcePage, OdbcDriverPage, OdbcDataSourcePage };

// An ODBC attribute string's parts, "key=value" separated by ";", a value in braces holding anything ("}}"
// is a brace).
QStringList odbcAttributes(const QString &text)
{
    // "DRIVER={a;b};SERVER=x" gives "DRIVER={a;b}" and "SERVER=x": a ";" inside braces does not
    // split. The braces stay in the part, and an unclosed brace takes in the rest of the text.
    QStringList parts;
    QString part;
    bool braced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (braced) {
            if (c == u'}' && i + 1 < text.size() && text.at(i + 1) == u'}') {
                // The pair stays doubled here because odbcValue undoes it later; a single "}"
                // would end the braced stretch.
                part += QStringLiteral("}}");
                ++i;
                continue;
            }
            if (c == u'}')
                braced = false;
        } else if (c == u'{') {
            braced = true;
        } else if (c == u';') {
            if (!part.trimmed().isEmpty())
                parts << part.trimmed();
            part.clear();
            continue;
        }
        part += c;
    }
    if (!part.trimmed().isEmpty())
        parts << part.trimmed();
    return parts;
}

// An attribute's value without its braces.
QString odbcValue(const QString &value)
{
    // "{a}}b}" becomes "a}b". Only a value with both outer braces is unwrapped; another is
    // returned trimmed, its inner braces untouched.
    const QString v = value.trimmed();
    if (v.startsWith(u'{') && v.endsWith(u'}'))
        return v.mid(1, v.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
    return v;
}

// A value as an attribute holds it: in braces where it would otherwise end the attribute or read as
// braced.
QString odbcAttributeValue(const QString &value, bool alwaysBraced = false)
{
    // Spaces at either end call for braces as well, since odbcValue trims what stands outside
    // them. "a}b" is written "{a}}b}", which odbcValue turns back into "a}b".
    if (!alwaysBraced && !value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
        value == value.trimmed())
        return value;
    return u'{' + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) + u'}';
}

bool isOdbc(ConnectionDialog::Kind k)
{
    return k == ConnectionDialog::OdbcSource || k == ConnectionDialog::OdbcDriver ||
           k == ConnectionDialog::OdbcDataSource;
}

bool isKey(const QString &key, const char *name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The keys the dialog shows itself; everything else is carried through unchanged.
bool shownKey(const QString &key)
{
    // A key listed here stays out of m_otherKeys, so connectionString has to write it from a
    // field. A key that has a field but is missing here would come out twice.
    for (const char *k : {"Provider", "Data Source", "Initial Catalog", "Port", "User ID", "Password",
                          "Persist Security Info", "Mode", "Extended Properties"})
        if (isKey(key, k))
            return true;
    return false;
}

// The object name is what field() finds the widget by, so renaming one breaks its callers.
QLineEdit *named(QLineEdit *e, const char *name)
{
    e->setObjectName(QLatin1String(name));
    return e;
}
} // namespace

ConnectionDialog::ConnectionDialog(QWidget *parent)
    : QDialog(parent)
    , m_offers(installedOffers())
{
    setWindowTitle(tr("Connection"));
    auto *layout = new QVBoxLayout(this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("provider"));
    // Each item carries a two-part list: the kind, which kind() reads at 0, and the ODBC name,
    // which odbcName() reads at 1. The name tells apart the many items that share the kind
    // OdbcDriver or OdbcDataSource.
    auto offer = [this](const QString &caption, Kind kind, const QString &name = {}) {
        m_kind->addItem(caption, QVariantList{int(kind), name});
    };
    for (const connstr::ConnectionFields &o : m_offers)
        if (!o.afterOdbc)
            offer(o.caption, Kind(o.kind));
    // What the driver manager has installed is offered by name: MariaDB is picked, not written into an
    // ini file first.
    if (odbcLister()) {
        const OdbcNames names = odbcLister()();
        for (const QString &driver : names.drivers)
            offer(tr("%1 (ODBC driver)").arg(driver), OdbcDriver, driver);
        for (const QString &source : names.dataSources)
            offer(tr("%1 (ODBC data source)").arg(source), OdbcDataSource, source);
    }
    offer(tr("Other ODBC data source or driver"), OdbcSource);
    for (const connstr::ConnectionFields &o : m_offers)
        if (o.afterOdbc)
            offer(o.caption, Kind(o.kind));
    layout->addWidget(m_kind);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    // These widgets are made without a parent; adding them to the form layouts below gives them
    // one, and with it an owner.
    m_file = named(new QLineEdit, "dataSource");
    m_readOnly = new QCheckBox(tr("&Read-only"));
    m_readOnly->setObjectName(QStringLiteral("readOnly"));
    m_server = named(new QLineEdit(QStringLiteral("localhost")), "server");
    m_port = new QSpinBox;
    m_port->setObjectName(QStringLiteral("port"));
    // The spin box clamps to this range: a port of 70000 read from a string shows as 65535.
    m_port->setRange(1, 65535);
    m_database = named(new QLineEdit, "database");
    m_dsn = named(new QLineEdit, "dsn");
    m_driver = named(new QLineEdit, "driver");
    m_folder = named(new QLineEdit, "folder");
    m_odbcServer = named(new QLineEdit, "odbcServer");
    m_odbcPort = named(new QLineEdit, "odbcPort");
    m_odbcPort->setPlaceholderText(tr("the driver's own"));
    m_odbcDatabase = named(new QLineEdit, "odbcDatabase");
    m_header = new QCheckBox(tr("First line holds the column &names"));
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setChecked(true);
    m_user = named(new QLineEdit, "user");
    m_password = named(new QLineEdit, "password");
    m_password->setEchoMode(QLineEdit::Password);
    m_savePassword = new QCheckBox(tr("Allow &saving password"));
    m_savePassword->setObjectName(QStringLiteral("savePassword"));

    // The button does not know which edit it stands beside; browse() works that out from the
    // current offer's shape.
    auto fileRow = [this](QLineEdit *edit) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        auto *b = new QPushButton(QStringLiteral("..."));
        connect(b, &QPushButton::clicked, this, &ConnectionDialog::browse);
        h->addWidget(b);
        return row;
    };
    // One page per shape, shared by the offers of that shape, and one per ODBC offer.
    for (int i = 0; i <= OdbcDataSourcePage; ++i)
        m_pages->addWidget(new QWidget);
    // A Page value is also the page's index in the stack, because the loop above adds blank pages
    // from 0 up to OdbcDataSourcePage. A page added to the enum after that one needs the loop's
    // bound moved too.
    auto *serverForm = new QFormLayout(m_pages->widget(ServerPage));
    serverForm->addRow(tr("S&erver:"), m_server);
    serverForm->addRow(tr("P&ort:"), m_port);
    serverForm->addRow(tr("&Database:"), m_database);
    auto *odbcForm = new QFormLayout(m_pages->widget(OdbcSourcePage));
    odbcForm->addRow(tr("Data source &name:"), m_dsn);
    odbcForm->addRow(tr("or dri&ver:"), m_driver);
    auto *textForm = new QFormLayout(m_pages->widget(FolderPage));
    auto *folderRow = fileRow(m_folder);
    textForm->addRow(tr("&Folder:"), folderRow);
    textForm->addRow(m_header);
    auto *fileForm = new QFormLayout(m_pages->widget(FilePage));
    fileForm->addRow(tr("&File:"), fileRow(m_file));
    fileForm->addRow(m_readOnly);
    auto *driverForm = new QFormLayout(m_pages->widget(OdbcDriverPage));
    driverForm->addRow(tr("S&erver:"), m_odbcServer);
    driverForm->addRow(tr("P&ort:"), m_odbcPort);
    driverForm->addRow(tr("&Database:"), m_odbcDatabase);
    // An installed data source has nothing to fill in here: its name comes from the list item, and
    // the login fields stand below the stack.
    new QFormLayout(m_pages->widget(OdbcDataSourcePage));

    auto *login = new QFormLayout;
    login->addRow(tr("&User name:"), m_user);
    login->addRow(tr("&Password:"), m_password);
    login->addRow(m_savePassword);
    layout->addLayout(login);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_test = buttons->addButton(tr("&Test Connection"), QDialogButtonBox::ActionRole);
    // Without a tester there is nothing to try, so the button is hidden.
    m_test->setVisible(bool(tester()));
    connect(m_test, &QPushButton::clicked, this, &ConnectionDialog::onTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected only now, because adding the first item to an empty combo box already changes its
    // index, and showKind would then use pages and fields not yet created. For that reason the
    // first page has to be shown by hand.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { showKind(kind()); });
    // The first offer listed.
    showKind(kind());
}

void ConnectionDialog::setOffers(connstr::ConnectionOffers offers)
{
    installedOffers() = std::move(offers);
}

const connstr::ConnectionFields *ConnectionDialog::offer(Kind k) const
{
    // The result points into m_offers and is null for a kind that no offer has; callers test it
    // before use.
    for (const connstr::ConnectionFields &o : m_offers)
        if (o.kind == int(k))
            return &o;
    return nullptr;
}

const connstr::ConnectionFields *ConnectionDialog::claimant(const QString &provider,
                                                            const QString &extended) const
{
    // Three ranks of match. An offer whose extended properties fit wins at once, then the first
    // that fits by provider alone, and last the first that reads other providers.
    const connstr::ConnectionFields *named = nullptr;
    const connstr::ConnectionFields *other = nullptr;
    for (const connstr::ConnectionFields &o : m_offers) {
        if (o.readsOtherProviders && !other)
            other = &o;
        const bool itsProvider = o.providerPrefix ? provider.startsWith(o.provider, Qt::CaseInsensitive)
                                                  : provider.compare(o.provider, Qt::CaseInsensitive) == 0;
        if (!itsProvider)
            continue;
        // An offer that writes extended properties of its own takes only the strings that carry them.
        if (!o.extendedProperties.isEmpty()) {
            // Only the words before the first ";" count. With "Text;HDR=%1" in the offer,
            // "text;HDR=No" in the string matches on "Text", whichever way the header box was set.
            if (extended.startsWith(o.extendedProperties.section(u';', 0, 0), Qt::CaseInsensitive))
                return &o;
        } else if (!named) {
            named = &o;
        }
    }
    return named ? named : other;
}

bool ConnectionDialog::logsIn(Kind k) const
{
    // The ODBC kinds are the dialog's own and have no offer to ask, so they are answered here.
    if (isOdbc(k))
        return true;
    const connstr::ConnectionFields *o = offer(k);
    return o && o->logsIn;
}

ConnectionDialog::Kind ConnectionDialog::kind() const
{
    // The "Other ODBC" item is added whatever is installed, so the list is not empty and has an
    // item to read.
    return Kind(m_kind->currentData().toList().value(0).toInt());
}

QString ConnectionDialog::odbcName() const
{
    return m_kind->currentData().toList().value(1).toString();
}

QStringList ConnectionDialog::providerCaptions() const
{
    QStringList captions;
    for (int i = 0; i < m_kind->count(); ++i)
        captions << m_kind->itemText(i);
    return captions;
}

// Picks the first item of the kind. The index change already calls showKind through the signal,
// but only when the index really changes; the call at the end covers an item that was already
// current. Running it twice does no harm.
void ConnectionDialog::setKind(Kind k)
{
    for (int i = 0; i < m_kind->count(); ++i)
        if (m_kind->itemData(i).toList().value(0).toInt() == int(k)) {
            m_kind->setCurrentIndex(i);
            break;
        }
    showKind(k);
}

// Matches the name as well as the kind, since many items share an ODBC kind. When nothing fits it
// returns false and leaves the list as it was, so the caller can fall back to another page.
bool ConnectionDialog::chooseOdbc(Kind k, const QString &name)
{
    for (int i = 0; i < m_kind->count(); ++i) {
        const QVariantList item = m_kind->itemData(i).toList();
        if (item.value(0).toInt() == int(k) &&
            item.value(1).toString().compare(name, Qt::CaseInsensitive) == 0) {
            m_kind->setCurrentIndex(i);
            showKind(k);
            return true;
        }
    }
    return false;
}

void ConnectionDialog::showKind(Kind k)
{
    // The ODBC kinds have fixed pages and are tested first; the other kinds take the page of their
    // offer's shape.
    if (k == OdbcSource)
        m_pages->setCurrentIndex(OdbcSourcePage);
    else if (k == OdbcDriver)
        m_pages->setCurrentIndex(OdbcDriverPage);
    else if (k == OdbcDataSource)
        m_pages->setCurrentIndex(OdbcDataSourcePage);
    else if (const connstr::ConnectionFields *o = offer(k)) {
        switch (o->shape) {
        case Shape::File:
            m_pages->setCurrentIndex(FilePage);
            break;
        case Shape::Folder:
            m_pages->setCurrentIndex(FolderPage);
            break;
        case Shape::Server:
            m_pages->setCurrentIndex(ServerPage);
            // The server's default port, unless the user wrote one of his own.
            if (m_shownDefaultPort == 0 || m_port->value() == m_shownDefaultPort)
                m_port->setValue(o->defaultPort);
            // Stored even when the field was left alone, so the next switch compares with the
            // right default. Going from an offer with 5432 to one with 3306, an untouched 5432
            // becomes 3306, while a typed 6000 stays 6000.
            m_shownDefaultPort = o->defaultPort;
            break;
        }
    }
    // The fields are disabled but not emptied, so their text is there again on switching back.
    // connectionString asks the same logsIn and leaves out the login of a kind that takes none.
    const bool login = logsIn(k);
    m_user->setEnabled(login);
    m_password->setEnabled(login);
    m_savePassword->setEnabled(login);
}

void ConnectionDialog::setConnectionString(const QString &text)
{
    const auto pairs = parse(text);
    const QString provider = value(pairs, QStringLiteral("Provider"));
    const QString source = value(pairs, QStringLiteral("Data Source"));
    const QString extended = value(pairs, QStringLiteral("Extended Properties"));
    // Emptied first, or keys of a string read earlier would be written into this one.
    m_otherKeys.clear();
    for (const auto &kv : pairs)
        if (!shownKey(kv.first))
            m_otherKeys.push_back(kv);
    m_user->setText(value(pairs, QStringLiteral("User ID")));
    m_password->setText(value(pairs, QStringLiteral("Password")));
    // A password found in the string was evidently saved, so it ticks the box even without
    // "Persist Security Info". Otherwise the next connectionString would drop it.
    m_savePassword->setChecked(!m_password->text().isEmpty() ||
                               value(pairs, QStringLiteral("Persist Security Info"))
                                       .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    // "Read" ticks the box, "ReadWrite" does not, as it contains "Write" too; a missing Mode
    // leaves it clear.
    m_readOnly->setChecked(
        value(pairs, QStringLiteral("Mode")).contains(QLatin1String("Read"), Qt::CaseInsensitive) &&
        !value(pairs, QStringLiteral("Mode")).contains(QLatin1String("Write"), Qt::CaseInsensitive));
    // A prefix test, so a versioned name such as "MSDASQL.1" counts. The most exact page is tried
    // first: a listed driver, then a listed data source, then the page with free text, which can
    // show whatever the other two refuse.
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        if (readOdbcDriverString(pairs))
            return;
        if (extended.isEmpty() && !source.isEmpty() && chooseOdbc(OdbcDataSource, source))
            return;
        setKind(OdbcSource);
        m_dsn->setText(source);
        m_driver->setText(extended);
        return;
    }
    const connstr::ConnectionFields *o = claimant(provider, extended);
    if (!o)
        return;
    // Has to come before the fields are filled: showKind may put the offer's default port into
    // m_port, which would overwrite the port read from the string.
    setKind(Kind(o->kind));
    switch (o->shape) {
    case Shape::Server: {
        // A server written as "host:port" ("[address]:port" for IPv6) shows its port in the port field;
        // a Port key of its own wins, as it does when the connection opens.
        const connstr::HostPort server = connstr::splitHostPort(source);
        m_server->setText(server.host);
        // toInt gives 0 for a port that is missing or no number. "db:5433" without a Port key
        // shows 5433, and "db:x" falls through to the offer's default.
        int port = value(pairs, QStringLiteral("Port")).toInt();
        if (port <= 0)
            port = server.port.toInt();
        m_port->setValue(port > 0 ? port : o->defaultPort);
        m_database->setText(value(pairs, QStringLiteral("Initial Catalog")));
        break;
    }
    case Shape::Folder:
        m_folder->setText(source);
        // A string that says nothing about a header counts as having one; only "HDR=No" clears the
        // box.
        m_header->setChecked(!extended.contains(QLatin1String("HDR=No"), Qt::CaseInsensitive));
        break;
    case Shape::File:
        m_file->setText(source);
        break;
    }
}

// Returns false before any field is changed, whether a data source is named, no driver is given or
// the driver is not listed, so setConnectionString can go on to its next choice. The attributes
// are therefore gathered in locals and shown only after chooseOdbc succeeds.
bool ConnectionDialog::readOdbcDriverString(const std::vector<std::pair<QString, QString>> &pairs)
{
    // A driver the driver manager lists, named in the attribute string: its page shows the server and the
    // database, and the user and password go to the login fields.
    if (!value(pairs, QStringLiteral("Data Source")).isEmpty())
        return false;
    QString driver, server, port, database, user, password;
    QStringList others;
    for (const QString &part : odbcAttributes(value(pairs, QStringLiteral("Extended Properties")))) {
        // The first "=" ends the key, so a value may hold more of them. A part without one is
        // taken as a key with an empty value, and when unknown it is kept as written.
        const qsizetype eq = part.indexOf(u'=');
        const QString key = eq < 0 ? part : part.left(eq).trimmed();
        const QString val = eq < 0 ? QString() : odbcValue(part.mid(eq + 1));
        if (isKey(key, "DRIVER"))
            driver = val;
        else if (isKey(key, "SERVER"))
            server = val;
        else if (isKey(key, "PORT"))
            port = val;
        else if (isKey(key, "DATABASE"))
            database = val;
        else if (isKey(key, "UID"))
            user = val;
        else if (isKey(key, "PWD"))
            password = val;
        else
            others << part;
    }
    if (driver.isEmpty() || !chooseOdbc(OdbcDriver, driver))
        return false;
    m_odbcServer->setText(server);
    m_odbcPort->setText(port);
    m_odbcDatabase->setText(database);
    // Kept in their raw form, braces included, so that connectionString can join them back without
    // quoting them again.
    m_otherOdbcAttributes = others;
    // A login in the attributes replaces the one setConnectionString has already taken from "User
    // ID" and "Password"; an absent or empty one leaves that in place. connectionString later
    // writes both under those two keys, not as UID and PWD.
    if (!user.isEmpty())
        m_user->setText(user);
    if (!password.isEmpty()) {
        m_password->setText(password);
        m_savePassword->setChecked(true);
    }
    return true;
}

QString ConnectionDialog::connectionString() const
{
    std::vector<std::pair<QString, QString>> pairs;
    // An empty field writes no key at all, which spares every branch below its own test.
    auto add = [&pairs](const char *key, const QString &value) {
        if (!value.isEmpty())
            pairs.emplace_back(QLatin1String(key), value);
    };
    switch (kind()) {
    case OdbcSource:
        add("Provider", QStringLiteral("MSDASQL"));
        add("Data Source", m_dsn->text());
        add("Extended Properties", m_driver->text());
        break;
    case OdbcDataSource:
        add("Provider", QStringLiteral("MSDASQL"));
        add("Data Source", odbcName());
        break;
    case OdbcDriver: {
        // For the driver "MariaDB" and the server "db" the attributes are
        // "DRIVER={MariaDB};SERVER=db". The ";" between them makes compose put the whole value in
        // quotes, so parse reads it back as one.
        QStringList attributes{QStringLiteral("DRIVER=") + odbcAttributeValue(odbcName(), true)};
        auto attribute = [&attributes](const char *key, const QString &text) {
            if (!text.trimmed().isEmpty())
                attributes << QLatin1String(key) + u'=' + odbcAttributeValue(text.trimmed());
        };
        attribute("SERVER", m_odbcServer->text());
        attribute("PORT", m_odbcPort->text());
        attribute("DATABASE", m_odbcDatabase->text());
        attributes += m_otherOdbcAttributes;
        add("Provider", QStringLiteral("MSDASQL"));
        add("Extended Properties", attributes.join(u';'));
        break;
    }
    default:
        if (const connstr::ConnectionFields *o = offer(kind())) {
            add("Provider", o->provider);
            switch (o->shape) {
            case Shape::File:
                add("Data Source", m_file->text());
                if (o->alwaysReadOnly || m_readOnly->isChecked())
                    add("Mode", QStringLiteral("Read"));
                break;
            case Shape::Folder:
                add("Data Source", m_folder->text());
                // An offer's "Text;HDR=%1" becomes "Text;HDR=Yes" or "Text;HDR=No".
                // setConnectionString looks for the latter when it reads the string back.
                add("Extended Properties",
                    o->extendedProperties.arg(m_header->isChecked() ? QStringLiteral("Yes")
                                                                    : QStringLiteral("No")));
                break;
            case Shape::Server:
                add("Data Source", m_server->text());
                // Written even when it is the default, since a spin box always holds a number.
                add("Port", QString::number(m_port->value()));
                add("Initial Catalog", m_database->text());
                break;
            }
        }
        break;
    }
    // The user name is written whenever the kind logs in, the password only with the box ticked.
    // Without the tick the result lacks what is needed to connect, and openingString supplies it.
    if (logsIn(kind())) {
        add("User ID", m_user->text());
        if (m_savePassword->isChecked()) {
            add("Password", m_password->text());
            add("Persist Security Info", QStringLiteral("True"));
        }
    }
    for (const auto &kv : m_otherKeys)
        pairs.push_back(kv);
    return compose(pairs);
}

// The string to connect with, as opposed to the one to store: it holds the typed password even
// when saving is not allowed.
QString ConnectionDialog::openingString() const
{
    auto pairs = parse(connectionString());
    // With the box ticked connectionString has already written the password; testing for that
    // keeps it from appearing twice.
    if (logsIn(kind()) && !m_savePassword->isChecked() && !m_password->text().isEmpty())
        pairs.emplace_back(QStringLiteral("Password"), m_password->text());
    return compose(pairs);
}

// Three outcomes, as onTest reads them: no value when the try was stopped, an empty text for
// success, and otherwise the error to show. A missing tester is reported as an error.
std::optional<QString> ConnectionDialog::testConnection() const
{
    if (!tester())
        return tr("No connection can be tried here.");
    return tester()(openingString());
}

void ConnectionDialog::setTester(Tester t)
{
    tester() = std::move(t);
}

void ConnectionDialog::setOdbcLister(OdbcLister lister)
{
    odbcLister() = std::move(lister);
}

// Reads "key=value" parts in order, keeping duplicates and empty values.
// Provider=X;Password="a;""b" gives X and a;"b, because a quoted value may hold ";" and a doubled
// quote stands for one.
std::vector<std::pair<QString, QString>> ConnectionDialog::parse(const QString &text)
{
    std::vector<std::pair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // The key ends at the first "=", so later ones belong to the value: "Extended
        // Properties=DRIVER=x" has the value "DRIVER=x".
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=" carries no value.
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString val;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            // Either kind of quote opens a value, and only the same kind closes it. An unclosed
            // one takes in the rest of the text.
            const QChar quote = text.at(j++);
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        val += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                val += text.at(j++);
            }
            // Whatever stands between the closing quote and the next ";" is skipped.
            const qsizetype next = text.indexOf(QLatin1Char(';'), j);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = text.indexOf(QLatin1Char(';'), j);
            // A length of -1 makes mid take everything to the end, for the last part without a
            // ";".
            val = text.mid(j, next < 0 ? -1 : next - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        if (!key.isEmpty())
            pairs.emplace_back(key, val);
    }
    return pairs;
}

// The counterpart of parse: a value written here reads back the same. Keys are written as they
// are, with no quoting.
QString ConnectionDialog::compose(const std::vector<std::pair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &[key, val] : pairs) {
        // Spaces at the ends need quotes because parse trims a bare value, and a quote mark
        // because at the start it would be read as opening one. The value a;"b is written "a;""b".
        const bool quote = val.contains(QLatin1Char(';')) || val.contains(QLatin1Char('"')) ||
                           val.contains(QLatin1Char('\'')) || val != val.trimmed();
        if (quote) {
            QString q = val;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << key + QStringLiteral("=\"") + q + QLatin1Char('"');
        } else {
            parts << key + QLatin1Char('=') + val;
        }
    }
    return parts.join(QLatin1Char(';'));
}

QString ConnectionDialog::value(const std::vector<std::pair<QString, QString>> &pairs, const QString &key)
{
    // The first of several equal keys wins. A missing key and an empty value both give an empty
    // text, so callers cannot tell them apart.
    for (const auto &[k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QWidget *ConnectionDialog::field(const QString &name) const
{
    return findChild<QWidget *>(name);
}

// Serves the "..." button of both the file and the folder page; the shape of the current offer
// decides which dialog opens and which field is filled.
void ConnectionDialog::browse()
{
    const connstr::ConnectionFields *o = offer(kind());
    if (!o)
        return;
    if (o->shape == Shape::Folder) {
        const QString dir = QFileDialog::getExistingDirectory(this, o->caption, m_folder->text());
        // A cancelled dialog returns an empty text, and the field then keeps what it had.
        if (!dir.isEmpty())
            m_folder->setText(dir);
        return;
    }
    FileDialogRequest r;
    r.kind = FileDialogRequest::Open;
    r.title = tr("Database file");
    r.fileName = m_file->text();
    r.filter = o->fileFilter;
    const FileDialogResult result = ShowFileDialog(r);
    if (result.accepted)
        m_file->setText(result.fileName);
}

void ConnectionDialog::onTest()
{
    // The try uses openingString, so a typed password counts even when it is not to be saved.
    const std::optional<QString> error = testConnection();
    // A try the person stopped tells nothing: the dialog stays as it was, for another try.
    if (!error)
        return;
    if (error->isEmpty())
        MsgBox(tr("Test connection succeeded."), vbInformation, windowTitle());
    else
        MsgBox(tr("Test connection failed:\n%1").arg(*error), vbExclamation, windowTitle());
}

// Goes through presenter(), as PromptEditConnection does, and starts from an empty argument
// instead of a current string.
std::optional<QString> PromptNewConnection()
{
    return presenter().connectionDialog({});
}

std::optional<QString> PromptEditConnection(const QString &current)
{
    return presenter().connectionDialog(current);
}
