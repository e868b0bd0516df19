#pragma once
// A design-time property page: the host hands it the selected controls and calls its events
// (Initialize once, SelectionChanged, EditProperty, Paint, ApplyChanges, Terminate); the page tells
// the host through Changed that it has something to apply.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class PropertyPage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool Changed READ Changed WRITE setChanged NOTIFY ChangedChanged)

public:
    explicit PropertyPage(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    bool Changed() const { return m_changed; }
    void setChanged(bool changed);

    // The controls (not their extenders) the host has selected, the first one being the one edited.
    QList<QObject *> SelectedControls() const;
    void setSelectedControls(const QList<QObject *> &controls);

    virtual void Initialize() {}
    virtual void SelectionChanged() {}
    virtual void EditProperty(const QString &PropertyName) {}
    virtual void Paint() {}
    virtual void ApplyChanges() {}
    virtual void Terminate() {}

signals:
    void ChangedChanged(bool changed);

private:
    QString m_caption;
    bool m_changed = false;
    QList<QPointer<QObject>> m_selected;
};
