#pragma once
// The help launcher as a control a host places on a form: no children, no properties, no events;
// its one method opens a topic of the installed developer help collection.

#include "Variant.h"

#include <QWidget>

class fqLaunch : public QWidget
{
    Q_OBJECT

public:
    explicit fqLaunch(QWidget *parent = nullptr);

    // `hwnd` is the caller's window, handed on to the help viewer.
    Q_INVOKABLE void ShowTopic(const Variant &hwnd, const QString &strTopic);
};
