#pragma once
// What the dialog tests share: running steps while a modal dialog is open, answering message boxes
// through a scripted presenter, and a host form with a table control over the harness's SQLite file.

#include "Form.h"
#include "Presenter.h"
#include "TableHarness.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The steps handed to whenShown that have not run yet: a test whose dialog never comes must fail, not
// pass with its checks unrun.
inline std::vector<std::shared_ptr<bool>> &pendingShows()
{
    static std::vector<std::shared_ptr<bool>> pending;
    return pending;
}

// Fails the test for every whenShown whose dialog never showed; called when a test ends and before the
// next steps are set up.
inline void expectEveryDialogShown()
{
    for (const auto &ran : pendingShows())
        EXPECT_TRUE(*ran) << "the dialog that the test waited for never showed";
    pendingShows().clear();
}

// Runs `steps` once the form is shown (inside its modal loop); closes it afterwards unless the steps
// did. Returns when the modal Init that the caller runs next has returned.
inline void whenShown(Form *form, std::function<void()> steps)
{
    expectEveryDialogShown();
    auto ran = std::make_shared<bool>(false);
    pendingShows().push_back(ran);
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(form, &Form::shown, form, [form, connection, steps, ran] {
        QObject::disconnect(*connection);
        delete connection;
        QTimer::singleShot(0, form, [form, steps, ran] {
            *ran = true;
            steps();
            if (form->isVisible())
                form->Hide();
        });
    });
}

// A table control on a host form captioned "Customers", showing a table of the harness's SQLite file in
// the order given, with a column for every field.
class DialogTest : public TableHarness
{
protected:
    void TearDown() override
    {
        expectEveryDialogShown();
        TableHarness::TearDown();
    }
    void openOn(const QString &table, const QString &order, int bigRows = 0)
    {
        makeDatabase(bigRows);
        m_cnn = openDatabase(m_path);
        m_form = newForm();
        m_form->setCaption(QStringLiteral("Customers"));
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        m_tbv->setSqlOrderBy(order);
        openTable(m_tbv, table);
        waitForFetch(m_tbv);
    }
};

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
