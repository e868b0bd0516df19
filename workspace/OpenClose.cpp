#include "OpenClose.h"
#include "frmExport.h"

#include "Backup.h"
#include "CConnection.h"
#include "CFileTypes.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "ConnectionDialog.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Dialect.h"
#include "Global.h"
#include "OpenWait.h"
#include "Presenter.h"
#include "Property.h"
#include "RecentFiles.h"
#include "Recordset.h"
#include "RelationEntry.h"
#include "TreeNodes.h"
#include "frmConnProps.h"
#include "frmStruct.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Global;

namespace {

using ConnFile::item;

void resetState()
{
    setStatusText(QString());
}

// A new database file through the catalog's Create, as any other program of the data layer makes one. A
// file the user chose to replace in the dialog is kept and opened, never deleted.
void createDatabaseFile(const QString &connectionString, const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    auto catalog = std::make_shared<adox::Catalog>();
    catalog->Create(connectionString)->Close();
}

// The Jet engine type the connection reports, 0 when it reports none.
int jetEngineType(ado::Connection &connection)
{
    int type = 0;
    goPast("a provider that tells no Jet engine type is taken for an older engine", [&] {
        type = CLng(connection.Properties().Item(QStringLiteral("Jet OLEDB:Engine Type")).Value());
    });
    return type;
}

// The catalog and schema separators among the provider's information literals; both empty when the
// provider gives none or the connection is closed.
void readSeparators(ado::Connection &connection, QString &catalogSep, QString &schemaSep)
{
    try {
        auto rs = connection.OpenSchema(ado::adSchemaDBInfoLiterals);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = CStr(rs->Fields().Item(0)->Value());
            const Variant value = rs->Fields().Item(1)->Value();
            if (value.vt() != vbString)
                continue;
            if (name == QLatin1String("CATALOG_SEPARATOR"))
                catalogSep = value.stringValue();
            else if (name == QLatin1String("SCHEMA_SEPARATOR"))
                schemaSep = value.stringValue();
        }
        rs->Close();
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a closed connection, or a provider without the rowset, leaves both separators empty",
                     e);
    }
}

int catalogLocation(ado::Connection &connection)
{
    int location = 0;
    goPast("a provider that does not say where a name's catalog stands leaves the place unknown", [&] {
        location = CLng(connection.Properties().Item(QStringLiteral("Catalog Location")).Value());
    });
    return location;
}

// The caption of the tree's connection to this database file, open or waiting for File > Refresh; empty
// when none is.
QString connectionOnFile(const QString &file)
{
    const QString wanted = QFileInfo(file).canonicalFilePath();
    if (wanted.isEmpty())
        return {};
    for (int n = 1; n <= Connections().ubound(); ++n) {
        auto c = Connections().at(n);
        if (!c)
            continue;
        QString source = propertyText(*c, QStringLiteral("Data Source"));
        if (source.isEmpty())
            source = ConnectionDialog::value(ConnectionDialog::parse(c->ConnectionString()),
                                             QStringLiteral("Data Source"));
        if (!source.isEmpty() && QFileInfo(source).canonicalFilePath() == wanted) {
            TreeNode *node = ConnectionNode(n);
            return node ? node->Text() : source;
        }
    }
    return {};
}

} // namespace

int OpenClose::OpenJet(QString file, int attribute, bool create, const Variant &fileType)
{
    CFileTypes *types = fileTypes();
    if (!types)
        return 0;
    bool readOnly = attribute == 1;
    bool recognised = false;
    // The file the person picks, and its type as the filter they picked it with names it; false when they
    // cancel.
    // A dialog with no file of its own starts in the folder the person last picked a database in, kept
    // across starts; the folder of each pick is kept for the next.
    const auto pick = [&](FileDialogRequest r) {
        if (r.fileName.isEmpty() && r.initialDir.isEmpty()) {
            const QString last = Settings::get(QStringLiteral("LastFolder"));
            if (!last.isEmpty() && QFileInfo(last).isDir())
                r.initialDir = last;
        }
        const FileDialogResult res = ShowFileDialog(r);
        if (!res.accepted)
            return false;
        Settings::save(QStringLiteral("LastFolder"), QFileInfo(res.fileName).absolutePath());
        file = res.fileName;
        readOnly = res.readOnly;
        recognised = types->MatchFileType(file, res.filterIndex);
        return true;
    };
    if (!file.isEmpty()) {
        const bool trailing = file.endsWith(u'/');
        file = QFileInfo(file).absoluteFilePath();
        if (trailing && !file.endsWith(u'/'))
            file += u'/';
        const int dot = int(file.lastIndexOf(u'.'));
        const QString unknown = dot > file.lastIndexOf(u'/') ? u'*' + file.mid(dot) : QStringLiteral("*");
        FileDialogRequest r;
        r.kind = FileDialogRequest::Open;
        r.fileName = file;
        r.filter = types->GetFilterListString(false, false, 0, unknown);
        r.filterIndex = 1;
        if (!fileType.isEmpty() && !fileType.isNull()) {
            const int index = types->FindFileType(CStr(fileType));
            if (index > 0)
                r.filterIndex = index;
        }
        r.showReadOnly = true;
        r.readOnly = readOnly;
        QString name = file;
        recognised = types->MatchFileType(name, r.filterIndex);
        if (recognised)
            file = name;
        if (!recognised && !file.endsWith(QLatin1String(".conn"), Qt::CaseInsensitive) && !pick(r))
            return 0;
    } else if (create) {
        FileDialogRequest r;
        r.kind = FileDialogRequest::Save;
        r.title = QStringLiteral("Create new database file");
        r.filter = types->GetFilterListString(false, false, CFileTypes::CreateList);
        r.filterIndex = std::max(1, types->FindFileType(QStringLiteral("SQLite")));
        r.overwritePrompt = true;
        if (!pick(r))
            return 0;
        if (QFileInfo::exists(file)) {
            // A database the tree has open is not replaced under its connection.
            if (const QString holder = connectionOnFile(file); !holder.isEmpty()) {
                MsgBox(QStringLiteral("The database \"%1\" is open in the connections window as \"%2\". "
                                      "Close it there before you replace it with a new database.")
                           .arg(QDir::toNativeSeparators(file), holder),
                       vbExclamation, QStringLiteral("Create new database file"));
                return 0;
            }
            QFile::remove(file);
        }
        readOnly = false;
    } else {
        FileDialogRequest r;
        r.kind = FileDialogRequest::Open;
        r.filter = types->GetFilterListString(true, true, 0);
        r.createPrompt = true;
        r.showReadOnly = true;
        if (!pick(r))
            return 0;
        if (!QFileInfo::exists(file))
            create = true;
    }
    file = file.section(QChar(0), 0, 0);
    WaitCursor wait;
    setStatusText(QStringLiteral("Open Connection..."));
    const QString extension = file.right(4);

    if (!recognised) {
        resetState();
        if (file.endsWith(QLatin1String(".conn"), Qt::CaseInsensitive)) {
            OpenConnection(QString(), ado::adUseClient, file, false);
            return 0;
        }
        MsgBox(QStringLiteral("File \"") + file + QStringLiteral("\" has an unknown file type."), vbCritical);
        return 0;
    }
    const FileType type = types->CurrentFileType();
    QString dataSource = file;
    QString tableName;
    if (type.fOneTablePerFile) {
        const int slash = int(file.lastIndexOf(u'/'));
        dataSource = file.left(slash + 1);
        tableName = file.mid(slash + 1);
    }
    // A format of an engine of its own (SQLite) opens through that engine's provider: the connection is
    // that engine's, and so are its title and its dialect.
    const QString connectionString =
        type.strProvider.isEmpty() ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"") +
                                         dataSource + QStringLiteral("\";Extended Properties=") + type.strIsam
                                   : QStringLiteral("Provider=") + type.strProvider +
                                         QStringLiteral(";Data Source=\"") + dataSource + u'"';
    // An Access file has no format name: one blank between the words that are there.
    QStringList titleWords;
    if (type.strProvider.isEmpty())
        titleWords << QStringLiteral("Jet");
    if (!type.strIsam.isEmpty())
        titleWords << type.strIsam;
    titleWords << dataSource;
    QString title = titleWords.join(u' ');
    if (readOnly)
        title += QStringLiteral(" - ReadOnly");
    const int cursor = type.strIsam.isEmpty() ? ado::adUseServer : ado::adUseClient;

    std::shared_ptr<ado::Connection> cnn;
    int reusedSlot = 0;
    if (type.fOneTablePerFile) {
        for (int n = 1; n <= Connections().ubound(); ++n) {
            auto c = Connections().at(n);
            if (!c || c->State() != ado::adStateOpen)
                continue;
            const QString ds = propertyText(*c, QStringLiteral("Data Source Name"));
            if ((ds == dataSource || propertyText(*c, QStringLiteral("Data Source")) == dataSource) &&
                propertyText(*c, QStringLiteral("Extended Properties")) == type.strIsam &&
                (c->Mode() == ado::adModeRead) == readOnly) {
                cnn = c;
                reusedSlot = n;
                break;
            }
        }
    }
    int result = 0;
    if (!cnn) {
        try {
            // New single-file databases are files of the embedded engine; the other formats are read-only
            // here and cannot be created.
            if (create && !type.fOneTablePerFile) {
                if (!Dialect(type.strProvider, QString()).makesDatabaseFiles())
                    raiseError(75, QStringLiteral("A database of this type cannot be created."));
                createDatabaseFile(connectionString, dataSource);
            }
            if (type.fOneTablePerFile && create)
                QDir().mkpath(dataSource);
            cnn = std::make_shared<ado::Connection>();
            cnn->setCursorLocation(cursor);
            if (readOnly)
                cnn->setMode(ado::adModeRead);
            cnn->Open(connectionString, QString(), QString());
            // A file its provider only reads is open for reading, and says so in its caption.
            if (!readOnly && IsReadOnlyConnection(*cnn)) {
                readOnly = true;
                title += QStringLiteral(" - ReadOnly");
                cnn->Close();
                cnn->setMode(ado::adModeRead);
                cnn->Open(connectionString, QString(), QString());
            }
            // Only the later Jet engines keep a server cursor; an older engine, or a file whose engine
            // cannot be told, is read through a client cursor.
            if (cnn->CursorLocation() != ado::adUseClient && jetEngineType(*cnn) <= 3)
                cnn->setCursorLocation(ado::adUseClient);
        } catch (const ComError &e) {
            resetState();
            MsgBox(e.description(), vbInformation, QStringLiteral("Could not open ") + file);
            return 0;
        }
        SafeArray props(vbVariant, 0, 6);
        props.set(1, title);
        props.set(2, connectionString);
        props.set(3, int32_t(2));
        props.set(4, int32_t(cursor));
        const QString pathForNames =
            type.fOneTablePerFile && !type.fSupportsLongNames ? dataSource : QString();
        result = make_tree(pathForNames, extension, QString(), cnn, Variant(props), type.strIsam);
    }

    TreeNodes *tv = tree();
    if (tv && type.fOneTablePerFile && !tableName.isEmpty()) {
        const int dot = int(tableName.lastIndexOf(u'.'));
        if (dot >= 0)
            tableName.truncate(dot);
        TreeNode *connNode = ConnectionNode(reusedSlot ? reusedSlot : Connections().ubound());
        // The folder's files are all listed before the table is looked for among them.
        if (connNode)
            DataBases::FinishLoads(connNode->Key());
        TreeNode *found = nullptr;
        std::function<void(TreeNode *)> search = [&](TreeNode *n) {
            for (TreeNode *c = n ? n->Child() : nullptr; c && !found; c = c->Next()) {
                if (levelOf(c) == LevelObject && c->Text().startsWith(tableName, Qt::CaseInsensitive))
                    found = c;
                else
                    search(c);
            }
        };
        search(connNode);
        if (found) {
            CTree::instance().SelectNode(found);
            CTable t = CNode(found).Table();
            CTree::instance().OpenTbl(&t, false, nullptr, QString());
        } else {
            // A file that is not there yet is a table to design under that name.
            frmStruct::sharedInstance()->Pop(std::nullopt, tableName, nullptr);
        }
    } else if (tv && result == 1) {
        TreeNode *connNode = ConnectionNode(Connections().ubound());
        TreeNode *folder = nullptr;
        std::function<void(TreeNode *)> search = [&](TreeNode *n) {
            for (TreeNode *c = n ? n->Child() : nullptr; c && !folder; c = c->Next()) {
                if (levelOf(c) == LevelTypeFolder)
                    folder = c;
                else
                    search(c);
            }
        };
        search(connNode);
        if (folder) {
            if (folder->Child() && isPlaceholder(folder->Child())) {
                CNode fn(folder);
                DataBases::ExpandNode(&fn);
            }
            if (TreeNode *first = folder->Child(); first && !isPlaceholder(first)) {
                CTree::instance().SelectNode(first);
                CTable t = CNode(first).Table();
                CTree::instance().OpenTbl(&t, false, nullptr, QString());
            }
        }
    }
    resetState();
    return result;
}

void OpenClose::OpenConnection(const QString &provider, int cursorLocation, const QString &file,
                               bool fromTemplate, const QString &password)
{
    auto cnn = std::make_shared<ado::Connection>();
    Variant fileProps;
    Variant templateProps;
    QString connectionString;
    QString loginPrompt = QStringLiteral("1");
    if (!file.isEmpty() || fromTemplate) {
        try {
            fileProps = frmConnProps::ReadConnProps(file);
        } catch (const ComError &e) {
            MsgBox(e.description(), vbExclamation, QStringLiteral("Open Connection"));
            return;
        }
        templateProps = fileProps;
        templateProps.arrayRef().set(ConnFile::FileName, QString());
        connectionString = item(fileProps, ConnFile::Connection);
        if (connectionString.isEmpty()) {
            const auto chosen = presenter().connectionDialog(QString());
            if (!chosen || chosen->isEmpty())
                return;
            connectionString = *chosen;
        }
        loginPrompt = item(fileProps, ConnFile::LoginPrompt);
        QString cursor = item(fileProps, ConnFile::Cursor);
        if (cursor.isEmpty()) {
            cursor = MsgBox(QStringLiteral("Do you want to use a server cursor?"), vbQuestion | vbYesNo,
                            QStringLiteral("Open Connection")) == vbYes
                         ? QStringLiteral("2")
                         : QStringLiteral("3");
            templateProps.arrayRef().set(ConnFile::Cursor, cursor);
        }
        cursorLocation = cursor.toInt();
    } else {
        const auto chosen = presenter().connectionDialog(QString());
        if (!chosen || chosen->isEmpty())
            return;
        connectionString = *chosen;
        SafeArray a(vbVariant, ConnFile::FileName, ConnFile::Script);
        a.set(ConnFile::LoginPrompt, QStringLiteral("1"));
        a.set(ConnFile::Cursor, QString::number(cursorLocation ? cursorLocation : ado::adUseClient));
        templateProps = Variant(a);
    }
    // The password the user typed lives only beside the connection, never in the properties that a
    // connection file is written from, nor in the string the connection keeps.
    QString login = password.isEmpty() ? ConnFile::passwordOf(connectionString) : password;
    connectionString = ConnFile::withoutPassword(connectionString);
    templateProps.arrayRef().set(ConnFile::Connection, connectionString);
    if (file.isEmpty() && !fromTemplate)
        fileProps = templateProps;
    if (!provider.isEmpty())
        cnn->setProvider(provider);
    if (cursorLocation == ado::adUseServer || cursorLocation == ado::adUseClient)
        cnn->setCursorLocation(cursorLocation);

    QString errorText, helpFile;
    int helpContext = 0;
    bool stopped = false;
    auto tryOpen = [&] {
        try {
            if (cnn->State() == ado::adStateOpen)
                cnn->Close();
            // Kept in the connection even when opening fails, so that File > Refresh can try again.
            cnn->setConnectionString(connectionString);
            OpenWait wait(*cnn, ConnFile::serverOf(connectionString));
            cnn->Open(QString(), QString(), login);
            errorText.clear();
            return true;
        } catch (const ComError &e) {
            // The person stopped the wait for the server: nothing is shown and nothing is added, as when
            // the connection dialog is cancelled.
            stopped = e.number() == ado::err::OperationCancelled;
            Err().set(e);
            errorText = e.description();
            helpFile = e.helpFile();
            helpContext = e.helpContext();
            return false;
        }
    };
    // The login prompt: a connection file holds no password, so it is asked for when the connection opens
    // ("Prompt always" before each open, otherwise when the open fails without one), once. Cancel there
    // ends the opening as a cancelled connection dialog does: nothing is shown and nothing is added.
    auto askLogin = [&] {
        const auto answer = presenter().connectionDialog(connectionString);
        if (!answer || answer->isEmpty())
            return false;
        login = ConnFile::passwordOf(*answer);
        connectionString = ConnFile::withoutPassword(*answer);
        return true;
    };
    // Only a connection that logs in as a user has a password to ask for.
    const bool needsLogin =
        !file.isEmpty() && loginPrompt != QLatin1String("4") && ConnFile::namesUser(connectionString);
    bool asked = false;
    if (loginPrompt == QLatin1String("1") && login.isEmpty() && needsLogin) {
        if (!askLogin())
            return;
        asked = true;
    }
    bool opened = tryOpen();
    if (stopped)
        return;
    if (!opened && !asked && login.isEmpty() && needsLogin) {
        if (!askLogin())
            return;
        opened = tryOpen();
        if (stopped)
            return;
    }
    QString title = item(fileProps, ConnFile::Title);
    if (title.isEmpty() && !opened && !file.isEmpty()) {
        // A connection that stays in the tree closed is still known by its file.
        title = QFileInfo(file).completeBaseName();
    } else if (title.isEmpty()) {
        // A connection that did not open names no system: its provider stands for it.
        QString system = propertyText(*cnn, QStringLiteral("DBMS Name"));
        if (system.isEmpty())
            system = ConnectionDialog::value(ConnectionDialog::parse(connectionString),
                                             QStringLiteral("Provider"));
        // The ODBC provider is the way to the engine, not its name: the driver tells what the person chose.
        if (system.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive))
            if (const QString odbc = ConnFile::odbcSystemOf(connectionString); !odbc.isEmpty())
                system = odbc;
        // A server reached through an ODBC driver is named in the driver's attributes, not as the source.
        QString source = propertyText(*cnn, QStringLiteral("Data Source"));
        source = source.isEmpty() ? ConnFile::odbcServerOf(connectionString)
                                  : ConnFile::withPort(source, connectionString);
        title = system + QStringLiteral(": Connection: ") + source;
        QString user = propertyText(*cnn, QStringLiteral("User ID"));
        if (user.isEmpty())
            user = ConnFile::userOf(connectionString);
        if (!user.isEmpty())
            title += QStringLiteral("  User: ") + user;
    }
    fileProps.arrayRef().set(ConnFile::Title, title);
    templateProps.arrayRef().set(ConnFile::Title, title);
    if (opened)
        templateProps.arrayRef().set(ConnFile::Connection,
                                     ConnFile::withoutPassword(cnn->ConnectionString()));
    if (!opened) {
        if (errorText.isEmpty())
            errorText = QStringLiteral("The connection could not be opened.");
        MsgBox(errorText, vbInformation | vbMsgBoxHelpButton, QStringLiteral("Open Connection"), helpFile,
               helpContext);
        if (m_hooks.correctConnection &&
            m_hooks.correctConnection(file.isEmpty() ? templateProps : fileProps, login))
            return;
        // The connection stays in the tree closed, for File > Refresh to open once its server is there.
    }
    const Variant props = fromTemplate ? templateProps : fileProps;
    make_tree(QString(), QString(), QString(), cnn, props,
              file.isEmpty() ? Variant() : Variant(QStringLiteral("conn")));
    const int n = Connections().ubound();
    if (n >= 1 && Connections().at(n) == cnn)
        SetConnectionPassword(n, login);
    // Chosen again once its loading has cleared the status bar: the node says that it is not connected.
    if (!opened && n >= 1 && Connections().at(n) == cnn)
        if (TreeNode *node = ConnectionNode(n))
            CTree::instance().SelectNode(node);
    if (opened) {
        if (TreeNodes *tv = tree()) {
            const QString catalogKey = childKey(connectionKey(n), cnn->DefaultDatabase());
            if (tv->node(catalogKey)) {
                CTree::instance().SelectNode(catalogKey);
                const QString schemaKey =
                    childKey(catalogKey, propertyText(*cnn, QStringLiteral("User Name")));
                if (TreeNode *schema = tv->node(schemaKey)) {
                    CTree::instance().SelectNode(schema);
                    schema->setExpanded(true);
                }
            }
        }
        if (!file.isEmpty() && n >= 1 && Connections().at(n) == cnn)
            tellUnusableRelations(file, n);
    }
}

void OpenClose::tellUnusableRelations(const QString &file, int connection)
{
    // Relation entries are written by hand: what the table windows would pass over is told now.
    QStringList told;
    goPast("a file whose entries cannot be gone through is told about by the table windows that read them",
           [&] {
               CConnection c(ConnectionNode(connection));
               told = unusableRelationEntries(file, c);
           });
    if (told.isEmpty())
        return;
    MsgBox(QStringLiteral("These relation entries of \"%1\" cannot be used:\n%2\n\nA table's entries are "
                          "R1, R2, ... of the section catalog.schema.table, with an empty part where the "
                          "database has no such level (main..Track on a SQLite file).")
               .arg(file, told.join(u'\n')),
           vbExclamation, QStringLiteral("Open Connection"));
}

int OpenClose::make_tree(const QString &path, const QString &extension, const QString &text,
                         std::shared_ptr<ado::Connection> connection, const Variant &props,
                         const Variant &fileType)
{
    TreeNodes *tv = tree();
    if (!tv)
        return 0;
    WaitCursor wait;
    const int n = AddConnection(Connections(), connection);
    COConnection::Init(n);
    setStatusText(QStringLiteral("OpenSchema InfoLiterals..."));
    QString catalogSep, schemaSep;
    readSeparators(*connection, catalogSep, schemaSep);
    const QString caption = props.isArray() ? item(props, ConnFile::Title) : text;
    TreeNode *node = tv->Add(RootKey, tvwChild, connectionKey(n), caption, int32_t(2));
    InitConnectionNodeTag(node, catalogSep, schemaSep, catalogLocation(*connection), path, extension, props,
                          fileType);
    node->setExpandedImage(int32_t(2));
    CTree::instance().SelectNode(node);
    CConnection c(node);
    int result = 0;
    if (connection->State() == ado::adStateOpen)
        result = DataBases::LoadCatalogs(&c);
    setStatusText(QString());
    return result;
}

OpenClose::SaveAnswer OpenClose::SaveChangedParameters(TreeNode *node)
{
    const NodeTag tag(node);
    if (!tag.parametersChanged())
        return SaveAnswer::Unchanged;
    const int answer = MsgBox(QStringLiteral("Do you want to save the changes of the connection parameters?"),
                              vbYesNoCancel, QStringLiteral("Close connection - ") + node->Text());
    if (answer == vbCancel)
        return SaveAnswer::Cancelled;
    if (answer != vbYes)
        return SaveAnswer::Declined;
    Variant props = tag.connProps();
    if (!frmConnProps::WriteConnProps(props))
        return SaveAnswer::Cancelled;
    tag.setConnProps(props);
    tag.setParametersChanged(false);
    return SaveAnswer::Saved;
}

bool OpenClose::CloseConNode(TreeNode *node)
{
    if (!node)
        return true;
    if (SaveChangedParameters(node) == SaveAnswer::Cancelled)
        return false;
    {
        const int number = connectionNumber(node->Key());
        if (number >= 1 && number <= Connections().ubound())
            if (auto c = Connections().at(number); c && frmExport::RefusesClosing(nullptr, c.get()))
                return false;
    }
    // A record the engine would not save keeps its window, and so its connection, open.
    if (!CloseConnectionWindows(node))
        return false;
    const int n = connectionNumber(node->Key());
    std::shared_ptr<ado::Connection> cnn;
    if (n >= 1 && n <= Connections().ubound())
        cnn = Connections().at(n);
    if (!cnn) {
        if (!CTree::instance().CloseConScribble())
            return false;
    } else {
        const NodeTag tag(node);
        const QString ft = tag.fileType();
        // A file database's type may be the empty text (an Access file): only a connection without a
        // file has none.
        const Variant fileType = GetNodeTag(node, TagFileType);
        if (!fileType.isEmpty() && !fileType.isNull() && m_hooks.addRecentFile) {
            if (ft == QLatin1String("conn"))
                m_hooks.addRecentFile(item(tag.connProps(), ConnFile::FileName), 0, ft);
            else
                m_hooks.addRecentFile(propertyText(*cnn, QStringLiteral("Data Source")),
                                      cnn->Mode() == ado::adModeRead ? 1 : 0, ft);
        }
        goPast("a connection that cannot close cleanly is let go all the same", [&] {
            if (cnn->State() == ado::adStateOpen)
                cnn->Close();
        });
        Connections().set(n, nullptr);
        SetConnectionPassword(n, QString());
    }
    if (TreeNodes *tv = tree())
        tv->Remove(node);
    return true;
}

namespace {
// Whether the engine refused the connection for its login (user or password), by the state it gave.
bool refusedLogin(ado::Connection &cnn)
{
    for (int i = 0; i < cnn.Errors().Count(); ++i)
        if (cnn.Errors().Item(i).SQLState.startsWith(QLatin1String("28")))
            return true;
    return false;
}
} // namespace

bool OpenClose::Reopen(TreeNode *connectionNode)
{
    CConnection c(connectionNode);
    auto cnn = c.Node ? c.AdoConnection() : nullptr;
    if (!cnn)
        return false;
    if (cnn->State() != ado::adStateClosed)
        return true;
    QString login = ConnectionPassword(c.Index());
    for (;;) {
        try {
            cnn->Open(QString(), QString(), login);
            break;
        } catch (const ComError &e) {
            Err().set(e);
            ShowErrorMessage(QStringLiteral("Open Connection"));
            // Trying the refused login again would only be refused again: the person gives it anew, in
            // the connection dialog that shows the rest of the connection.
            if (!refusedLogin(*cnn))
                return false;
            const auto answer = presenter().connectionDialog(cnn->ConnectionString());
            if (!answer || answer->isEmpty())
                return false;
            login = ConnFile::passwordOf(*answer);
            const QString changed = ConnFile::withoutPassword(*answer);
            cnn->setConnectionString(changed);
            // What else the person corrected there is the connection's now, to be saved on closing.
            const NodeTag tag(c.Node);
            Variant props = tag.connProps();
            if (props.isArray() && item(props, ConnFile::Connection) != changed) {
                props.arrayRef().set(ConnFile::Connection, changed);
                tag.setConnProps(props);
                tag.setParametersChanged(true);
            }
        }
    }
    SetConnectionPassword(c.Index(), login);
    // A connection that was closed when it came into the tree learns its driver, and so its dialect, and
    // its separators now.
    COConnection::Init(c.Index());
    QString catalogSep, schemaSep;
    readSeparators(*cnn, catalogSep, schemaSep);
    SetNodeTag(c.Node, TagSchemaSeparator, schemaSep);
    SetNodeTag(c.Node, TagCatalogSeparator, catalogSep);
    SetNodeTag(c.Node, TagCatalogLocation, int16_t(catalogLocation(*cnn)));
    return true;
}

void OpenClose::Refresh()
{
    if (auto c = CTree::instance().ActiveConnection()) {
        // A connection that stays closed has nothing to reload: what failed was shown.
        if (!Reopen(c->Node))
            return;
    }
    CTree::instance().ReloadNode();
}
