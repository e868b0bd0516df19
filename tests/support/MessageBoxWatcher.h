#pragma once
// Real message boxes, answered as a user answers them: the program's own presenter shows each box as a
// modal Qt dialog, and the watcher clicks one of its buttons (or presses a key in it) and keeps what it
// said. A box that opens again as soon as it is closed would keep a test from ever ending: from the
// `limit`-th box on, a scripted presenter answers instead, which moves no focus, so the test ends and
// sees how many boxes came. For programs that link the forms runtime (Presenter.h) and QtTest.

#include "Presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

class MessageBoxWatcher : public QObject
{
public:
    // `button` is clicked with the mouse; Qt::Key_Escape as `key` presses that key in the box instead.
    explicit MessageBoxWatcher(QMessageBox::StandardButton button = QMessageBox::Ok, int limit = 12)
        : m_button(button)
        , m_limit(limit)
    {
        m_previous = setPresenter(std::make_unique<QtPresenter>());
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &MessageBoxWatcher::answerOpenBox);
        m_timer.start();
    }
    ~MessageBoxWatcher() override
    {
        m_timer.stop();
        setPresenter(std::move(m_previous));
    }
    void answerWith(QMessageBox::StandardButton button) { m_button = button; }
    void answerWithKey(Qt::Key key) { m_key = key; }

    int shown() const { return int(texts.size()); }
    // More boxes came than a user could ever answer: they would have gone on without end.
    bool overflowed() const { return m_overflowed; }
    QStringList texts;
    QStringList titles;

private:
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_answering || !box->isVisible())
            return;
        m_answering = box;
        // As a desktop does, the window below gets the activation back once the box has gone (Qt's
        // offscreen platform leaves no window active).
        QPointer<QWidget> below = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        QTimer::singleShot(0, this, [below] {
            if (below && !QApplication::activeWindow() && !QApplication::activeModalWidget())
                QApplication::setActiveWindow(below);
        });
        texts << box->text();
        titles << box->windowTitle();
        if (shown() >= m_limit && !m_overflowed) {
            m_overflowed = true;
            m_retired = setPresenter(std::make_unique<ScriptedPresenter>());
        }
        if (m_key != Qt::Key_unknown) {
            QTest::keyClick(box, m_key);
        } else if (QAbstractButton *b = box->button(m_button)) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            box->reject();
        }
    }

    QMessageBox::StandardButton m_button;
    Qt::Key m_key = Qt::Key_unknown;
    int m_limit;
    bool m_overflowed = false;
    QPointer<QMessageBox> m_answering;
    QTimer m_timer;
    std::unique_ptr<Presenter> m_previous;
    std::unique_ptr<Presenter> m_retired;
};
