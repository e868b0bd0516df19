// plainwindow: what the program's main window shows at a start without a file, built with Qt Widgets alone
// and nothing else: the same title, menu bar (the same menus and items), toolbar of twelve pictures from the
// bundled files, docked connections window with its one root node, empty document area and status bar, at
// the same size. It is the floor of the program's start (bench_startup, bench/side-by-side): whatever the
// program does beyond it is its own work; what the plain window needs beyond the empty window (the fonts,
// the menus, the pictures, the dock) is the toolkit's price for what a person sees.

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto picture = [](const char *name) {
        QIcon icon;
        for (int size : {16, 24})
            icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(QLatin1String(name)),
                         QSize(size, size));
        return icon;
    };
    QApplication::setWindowIcon(picture("network-workgroup"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("fernquill Sondrel"));
    window.resize(argc > 2 ? QByteArray(argv[1]).toInt() : 793, argc > 2 ? QByteArray(argv[2]).toInt() : 491);

    const char *const menus[][16] = {
        {"&File", "&New", "&Open...", "&Close", "", "&Save", "Save &as...", "&Refresh",
         "&Forward to Access...", "&Backup/Compact...", "&Properties...", "", "&Quit"},
        {"&Table", "&Open", "Open Cop&y", "Open Co&mmand/SQL...", "&Close", "", "&New Table...", "&Design...",
         "Sa&ve Script", "&Export...", "&Properties...", "&Rename Table...", "Delete &Table..."},
        {"&Edit", "&Copy", "&Paste"},
        {"&View", "&Connections", "&Toolbar", "&Status bar", "&Quick Launch", "&Professional",
         "Compare Script &Files"},
        {"&Windows", "Tile &Vertical", "Tile &Horizontal", "&Cascade", "&Arrange Icons"},
        {"&?", "&Help", "&About"},
    };
    for (const auto &m : menus) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromLatin1(m[0]));
        for (int i = 1; i < 16 && m[i]; ++i) {
            if (*m[i])
                menu->addAction(QString::fromLatin1(m[i]));
            else
                menu->addSeparator();
        }
    }

    QToolBar *toolbar = window.addToolBar(QStringLiteral("ToolBar1"));
    const char *const buttons[][2] = {
        {"network-server", "New OLEDB Connection..."},
        {"document-new", "New File Database..."},
        {"document-open", "Open File..."},
        {"document-properties", "Database Properties..."},
        {"x-office-spreadsheet", "Create New Table..."},
        {"document-save-as", "Export Table..."},
        {"document-page-setup", "Design..."},
        {"text-x-script", "SQL..."},
        {"edit-copy", "Copy"},
        {"edit-paste", "Paste"},
        {"network-workgroup", "Connections"},
        {"help-contents", "Help"},
    };
    for (const auto &b : buttons) {
        toolbar->addAction(picture(b[0]), QString::fromLatin1(b[1]));
        if (QByteArray(b[1]) == "Database Properties...")
            toolbar->addSeparator();
    }

    auto *dock = new QDockWidget(QStringLiteral("Connections"), &window);
    auto *tree = new QTreeWidget(dock);
    tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Connections")});
    root->setIcon(0, picture("network-workgroup"));
    root->setExpanded(true);
    tree->setCurrentItem(root);
    dock->setWidget(tree);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.setCentralWidget(new QMdiArea(&window));
    window.statusBar();
    window.show();
    return app.exec();
}
