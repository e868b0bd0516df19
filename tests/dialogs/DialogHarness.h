#pragma once
// What the dialog tests share: running steps while a modal dialog is open, answering message boxes
// through a scripted presenter, and a host form with a table control over the harness's SQLite file.

#include "Form.h"
#include "Presenter.h"
#include "TableHarness.h"

#include <QTimer>

#include <functional>
#include <memory>

// Runs `steps` once the form is shown (inside its modal loop); closes it afterwards unless the steps
// did. Returns when the modal Init that the caller runs next has returned.
inline void whenShown(Form *form, std::function<void()> steps)
{
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(form, &Form::shown, form, [form, connection, steps] {
        QObject::disconnect(*connection);
        delete connection;
        QTimer::singleShot(0, form, [form, steps] {
            steps();
            if (form->isVisible())
                form->Hide();
        });
    });
}

// Installs a scripted presenter for the test's life.
class PresenterScope
{
public:
    PresenterScope()
    {
        auto p = std::make_unique<ScriptedPresenter>();
        m_presenter = p.get();
        m_previous = setPresenter(std::move(p));
    }
    ~PresenterScope() { setPresenter(std::move(m_previous)); }
    ScriptedPresenter &operator*() const { return *m_presenter; }
    ScriptedPresenter *operator->() const { return m_presenter; }

private:
    ScriptedPresenter *m_presenter = nullptr;
    std::unique_ptr<Presenter> m_previous;
};

// The messages the presenter was asked to show, as their prompts.
inline QStringList messagesOf(const ScriptedPresenter &p)
{
    QStringList out;
    for (const auto &a : p.asked())
        if (a.kind == ScriptedPresenter::Asked::Message)
            out << a.prompt;
    return out;
}
