#pragma once
// What the program does between making its application object and running the event loop: the visual
// style, its component libraries registered, the installed file formats, a one-shot switch of the command
// line or the main window shown. `main` is this and the event loop; the road tests make the program the
// same way, so that what they walk is what a person starts.

#include "MDIForm1.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CFileTypes;

class Program
{
public:
    // `arguments`: the command line without the program name.
    explicit Program(const QStringList &arguments);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The exit code of a one-shot switch ("-install", "-a"...), which ran instead of the main window.
    std::optional<int> switchResult() const { return m_switchResult; }
    // The main window, shown; null after a switch or once the window is gone.
    MDIForm1 *mainWindow() const { return m_main.data(); }

private:
    void makeFileTypes();
    // Runs `work` once the window has been painted on the screen for the first time.
    static void afterFirstPaint(QWidget *window, std::function<void()> work);

    std::optional<int> m_switchResult;
    std::unique_ptr<CFileTypes> m_types;
    QPointer<MDIForm1> m_main;
};
