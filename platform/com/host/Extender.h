#pragma once
// The host's wrapper of one control on a form: the properties the host keeps for every control
// (name, place and size in twips, visibility, tab order, container, data binding, tool tip, tag, help
// ids), read and written by code and bound late by name. `object` is the control itself.

#include "Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <limits>
#include <map>
#include <memory>

class Controls;
class Form;
class QWidget;
class StdDataFormat;

class Extender : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE setName)
    Q_PROPERTY(double Left READ Left WRITE setLeft)
    Q_PROPERTY(double Top READ Top WRITE setTop)
    Q_PROPERTY(double Width READ Width WRITE setWidth)
    Q_PROPERTY(double Height READ Height WRITE setHeight)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)
    Q_PROPERTY(int TabIndex READ TabIndex WRITE setTabIndex)
    Q_PROPERTY(QObject *Container READ Container)
    Q_PROPERTY(QObject *Parent READ ParentObject)
    Q_PROPERTY(QObject *object READ object)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QString DataMember READ DataMember WRITE setDataMember)
    Q_PROPERTY(Variant DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QObject *DataFormat READ DataFormatObject WRITE setDataFormatObject)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(Variant Tag READ Tag WRITE setTag)
    Q_PROPERTY(int HelpContextID READ HelpContextID WRITE setHelpContextID)
    Q_PROPERTY(int WhatsThisHelpID READ WhatsThisHelpID WRITE setWhatsThisHelpID)
    Q_PROPERTY(QString ListDataMember READ ListDataMember WRITE setListDataMember)
    Q_PROPERTY(QString BoundColumn READ BoundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(Variant ListDataSource READ ListDataSource)

public:
    static constexpr double keep = std::numeric_limits<double>::quiet_NaN();
    ~Extender() override;

    // The extender of a placed control, or nullptr.
    static Extender *of(const QObject *control);

    Controls *host() const { return m_host; }
    QWidget *widget() const;

    QString Name() const { return m_name; }
    // Error 727 when another control of the form has the name; the control hears "DisplayName".
    void setName(const QString &name);

    double Left() const;
    void setLeft(double twips) { Move(twips); }
    double Top() const;
    void setTop(double twips) { Move(Left(), twips); }
    double Width() const;
    void setWidth(double twips) { Move(Left(), Top(), twips); }
    double Height() const;
    void setHeight(double twips) { Move(Left(), Top(), Width(), twips); }
    // In twips within the container; an omitted argument keeps its value; a negative width or height
    // is error 380.
    Q_INVOKABLE void Move(double left, double top = keep, double width = keep, double height = keep);

    bool Visible() const;
    void setVisible(bool visible);
    // False keeps the Tab key from reaching the control (a click still focuses it).
    bool TabStop() const { return m_tabStop; }
    void setTabStop(bool on);
    // The place in the form's tab order, from 0; setting one moves the others up or down. The windows
    // follow in Qt's focus chain (a control made of several widgets takes part through its focus proxy).
    int TabIndex() const;
    void setTabIndex(int index);

    // The extender of the control this one sits in, or the form.
    QObject *Container() const;
    Extender *containerExtender() const { return m_container; }
    Form *Parent() const;
    QObject *ParentObject() const;
    QObject *object() const { return m_object; }
    std::shared_ptr<QObject> sharedObject() const { return m_shared; }

    QString DataField() const { return m_dataField; }
    // A control with a binding property of its own hears the new value too.
    void setDataField(const QString &name);
    QString DataMember() const { return m_dataMember; }
    void setDataMember(const QString &name);
    // An object, or a text (empty when none is set).
    Variant DataSource() const { return m_dataSource; }
    void setDataSource(const Variant &source) { m_dataSource = source; }
    // Nothing until one is set.
    std::shared_ptr<StdDataFormat> DataFormat() const { return m_dataFormat; }
    void setDataFormat(std::shared_ptr<StdDataFormat> format) { m_dataFormat = std::move(format); }
    QObject *DataFormatObject() const;
    // Late bound: the format object is copied, since a caller's object has an owner of its own.
    void setDataFormatObject(QObject *format);

    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString &text);
    Variant Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    int HelpContextID() const { return m_helpContextId; }
    void setHelpContextID(int id) { m_helpContextId = id; }
    int WhatsThisHelpID() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpID(int id) { m_whatsThisHelpId = id; }

    // The control's own list binding, forwarded by name as a host's extender does; error 438 for a
    // control that has no such property, 91 when the control is gone.
    QString ListDataMember() const;
    void setListDataMember(const QString &name);
    QString BoundColumn() const;
    void setBoundColumn(const QString &name);
    QString ListField() const;
    void setListField(const QString &name);
    Variant ListDataSource() const;
    // The binding of a data-source property, "DataSource" or one of the control's own ("ListDataSource"):
    // its DataSourceName names the data source set, empty when none is.
    Q_INVOKABLE QObject *DataBindings(const QString &name);

    // Gives the control the focus: itself, or its first child that takes the focus.
    Q_INVOKABLE void SetFocus();
    // 0 brings the control to the front of its container, 1 sends it to the back.
    Q_INVOKABLE void ZOrder(int position = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class Controls;
    Variant forwarded(const char *name) const;
    void forward(const char *name, const QString &value);
    // Hands a binding the extender keeps on to a control that has the property as well.
    void shareWithControl(const char *name, const QString &value);
    Extender(Controls *host, const QString &name, std::shared_ptr<QObject> control, Extender *container);
    void applyTabStop();

    Controls *m_host;
    QString m_name;
    std::shared_ptr<QObject> m_shared;
    QPointer<QObject> m_object;
    QPointer<Extender> m_container;
    // The place of a control without a window, in twips.
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = false;
    bool m_tabStop = true;
    QString m_dataField, m_dataMember;
    Variant m_dataSource = Variant(QString());
    std::shared_ptr<StdDataFormat> m_dataFormat;
    QString m_toolTipText;
    Variant m_tag;
    int m_helpContextId = 0;
    int m_whatsThisHelpId = 0;
    std::map<QString, QObject *> m_bindings;
};

// One data binding of a control, as its extender hands it out by the property's name.
class DataBinding : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString DataSourceName READ DataSourceName)
    Q_PROPERTY(QString PropertyName READ PropertyName)

public:
    DataBinding(Extender *extender, const QString &propertyName);
    QString PropertyName() const { return m_property; }
    // A data source given by name is that name; an object is known by its object name, else by its class.
    QString DataSourceName() const;

private:
    Extender *m_extender;
    QString m_property;
};
