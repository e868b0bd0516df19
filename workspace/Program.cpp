#include "Program.h"

#include "CFileTypes.h"
#include "ComError.h"
#include "ComServer.h"
#include "Images.h"
#include "IsamFormats.h"
#include "MDIForm1.h"
#include "Start.h"
#include "Util.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

// Runs its work once, right after the window it watches was first exposed on the screen, which paints it.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> work)
        : QObject(window)
        , m_work(std::move(work))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The paint runs inside the exposure's handling; the work follows it.
            QTimer::singleShot(0, this, [this] {
                m_work();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void Program::afterFirstPaint(QWidget *window, std::function<void()> work)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle) {
        QTimer::singleShot(0, window, std::move(work));
        return;
    }
    handle->installEventFilter(new AfterFirstPaint(window, std::move(work)));
}

Program::Program(const QStringList &arguments)
{
    goPastAndClear("the visual style is a nicety; the program runs without it",
                   [] { Util::instance().InitVisualStyle(); });

    const QString argumentText = Global::ArgumentText(arguments);
    std::vector<Variant> words;
    for (const QString &a : arguments)
        words.emplace_back(a);
    if (words.empty())
        words.emplace_back();
    const Start::Switch s = Start::FirstWordSwitch(words);

    // The program's own component libraries serve it by ProgID (the table control makes its field controls
    // that way), so they are registered for this user when they are not, or are registered elsewhere.
    // Without files to open nothing is made by ProgID before the window is painted: the registration
    // follows the first paint, or comes first when something is made sooner.
    com::registerLoadedServersLater();
    if (s != Start::Switch::None || !argumentText.isEmpty())
        com::registerPutOff();

    if (s != Start::Switch::None) {
        ado::registerIsamFormats();
        m_switchResult = Start::RunSwitch(s, words);
        return;
    }

    // The file types serve the open dialogs and the files named on the command line. Without files they are
    // made once the window is painted (their registry reads were a tenth of the start), or earlier by
    // whatever asks for them first.
    if (argumentText.isEmpty())
        setFileTypesMaker([this] { makeFileTypes(); });
    else
        makeFileTypes();

    // The program's picture, in its main window's title bar and in every window without one of its own:
    // the connections window's root.
    QApplication::setWindowIcon(Images::toolbarImage(QStringLiteral("Connections")));
    // Forms destroy themselves when they are unloaded, so the main window lives on the heap; the guard
    // covers an end of the event loop that left it loaded.
    m_main = new MDIForm1(argumentText);
    m_main->Show();
    if (!m_types)
        afterFirstPaint(m_main, [this] {
            com::registerPutOff();
            makeFileTypes();
            if (m_main)
                m_main->finishStart();
        });
    else
        m_main->finishStart();
}

Program::~Program()
{
    delete m_main.data();
    setFileTypesMaker({});
    if (m_types)
        setFileTypes(nullptr);
}

void Program::makeFileTypes()
{
    if (m_types)
        return;
    // The formats the data layer opens are what the open dialog offers and what the verbs are written for.
    ado::registerIsamFormats();
    m_types = std::make_unique<CFileTypes>(CFileTypes::NormalStart);
    setFileTypes(m_types.get());
}
