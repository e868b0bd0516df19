/*
 * Shows local help pages in one shared window. showPage checks the file first, makes the window
 * when the shared pointer is empty, then loads the page and brings the window to the front.
 * Closing deletes the window, which sets that QPointer to null, so the next showPage starts with a
 * new one.
 */
#include "HelpWindow.h"

#include "WindowHandle.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<HelpWindow> &openWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}
} // namespace

HelpWindow::HelpWindow()
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A help window left open never keeps the program running after its main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("browser"));
    m_browser->setOpenExternalLinks(true);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(m_browser->documentTitle()); });
    resize(640, 560);
}

HelpWindow *HelpWindow::current()
{
    return openWindow();
}

quintptr HelpWindow::showPage(const QString &page)
{
    // Splits at the first '#': "a.html#top" tests a.html on disk and passes "top" as the fragment,
    // since the file test would fail on the whole text.
    const qsizetype hash = page.indexOf(u'#');
    const QString file = hash < 0 ? page : page.left(hash);
    if (!QFileInfo(file).isFile())
        return 0;
    QUrl url = QUrl::fromLocalFile(file);
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    if (!openWindow())
        openWindow() = new HelpWindow;
    HelpWindow *w = openWindow();
    w->m_browser->setSource(url);
    w->show();
    w->raise();
    w->activateWindow();
    return quintptr(hwndOf(w));
}

void HelpWindow::closeAll()
{
    if (HelpWindow *w = openWindow())
        w->close();
}
