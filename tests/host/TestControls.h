#pragma once
// Small controls for host tests, served by ProgID from a library of their own as real controls are:
// "SondrelTest.Field" (a text field that asks before its text changes and announces it) and
// "SondrelTest.Box" (a plain container).

#include "UserControl.h"

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

class TestField : public QWidget, public IHostedControl
{
    Q_OBJECT
    Q_INTERFACES(IHostedControl)
    Q_PROPERTY(QString Text READ Text WRITE setText)

public:
    explicit TestField(QWidget *parent = nullptr);

    QString Text() const { return m_edit->text(); }
    void setText(const QString &text);
    QLineEdit *edit() const { return m_edit; }
    // A second input made after the control was placed, as controls build inputs at run time.
    QLineEdit *addInput();

    void InitProperties() override { ++initCount; }
    void AmbientChanged(const QString &PropertyName) override { ambientChanges << PropertyName; }

    int initCount = 0;
    QStringList ambientChanges;

private:
    QLineEdit *m_edit;
};

class TestBox : public QWidget
{
    Q_OBJECT
public:
    explicit TestBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};
