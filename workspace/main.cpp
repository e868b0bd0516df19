#include "CFileTypes.h"
#include "ComServer.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "Start.h"
#include "Util.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sondrel"));
    QApplication::setOrganizationName(QStringLiteral("fernquill"));
    try {
        Util::instance().InitVisualStyle();
    } catch (...) {
        // The visual style is a nicety; the program runs without it.
    }

    // The program's own component libraries serve it by ProgID (the table control makes its field controls
    // that way), so they are registered for this user when they are not, or are registered elsewhere.
    if (const HRESULT hr = com::registerLoadedServers(); hr != S_OK && hr != S_FALSE)
        qWarning("Sondrel: the component libraries could not be registered (0x%08x)", unsigned(hr));

    QStringList args = QApplication::arguments();
    args.removeFirst();
    const QString argumentText = Global::ArgumentText(args);
    std::vector<Variant> words;
    for (const QString &a : args)
        words.emplace_back(a);
    if (words.empty())
        words.emplace_back();
    // The formats the data layer opens are what the open dialog offers and what the verbs are written for.
    ado::registerIsamFormats();
    if (const Start::Switch s = Start::FirstWordSwitch(words); s != Start::Switch::None)
        return Start::RunSwitch(s, words);

    CFileTypes types(CFileTypes::NormalStart);
    setFileTypes(&types);

    // Forms destroy themselves when they are unloaded, so the main window lives on the heap; the guard
    // covers an end of the event loop that left it loaded.
    QPointer<MDIForm1> main(new MDIForm1(argumentText));
    // The program ends with its main window, however that was unloaded.
    QObject::connect(main.data(), &Form::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    main->Show();
    const int rc = app.exec();
    delete main.data();
    setFileTypes(nullptr);
    return rc;
}
