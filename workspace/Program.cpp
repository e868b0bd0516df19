#include "Program.h"

#include "CFileTypes.h"
#include "ComError.h"
#include "ComServer.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "Start.h"
#include "Util.h"

Program::Program(const QStringList &arguments)
{
    goPastAndClear("the visual style is a nicety; the program runs without it",
                   [] { Util::instance().InitVisualStyle(); });

    // The program's own component libraries serve it by ProgID (the table control makes its field controls
    // that way), so they are registered for this user when they are not, or are registered elsewhere.
    if (const HRESULT hr = com::registerLoadedServers(); hr != S_OK && hr != S_FALSE)
        qWarning("Sondrel: the component libraries could not be registered (0x%08x)", unsigned(hr));

    const QString argumentText = Global::ArgumentText(arguments);
    std::vector<Variant> words;
    for (const QString &a : arguments)
        words.emplace_back(a);
    if (words.empty())
        words.emplace_back();
    // The formats the data layer opens are what the open dialog offers and what the verbs are written for.
    ado::registerIsamFormats();
    if (const Start::Switch s = Start::FirstWordSwitch(words); s != Start::Switch::None) {
        m_switchResult = Start::RunSwitch(s, words);
        return;
    }

    m_types = std::make_unique<CFileTypes>(CFileTypes::NormalStart);
    setFileTypes(m_types.get());

    // Forms destroy themselves when they are unloaded, so the main window lives on the heap; the guard
    // covers an end of the event loop that left it loaded.
    m_main = new MDIForm1(argumentText);
    m_main->Show();
}

Program::~Program()
{
    delete m_main.data();
    if (m_types)
        setFileTypes(nullptr);
}
