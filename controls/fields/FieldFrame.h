#pragma once
// The frame the labelled field controls (txt, chk, cbo) stand on: a label above or to the left of an
// input, the label's width with a drag of the control's left edge moving only the label's end, the
// yellow mark of a label bound to a table control's column at design time, and entering the focus
// through the table control. A control derives from it, builds its input and places it in
// ResizeContents; the frame keeps the rest.
//
// Positions and sizes are in twips, the unit the host places controls in.

#include "IFtbControl.h"
#include "UserControl.h"
#include "WindowHandle.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class Extender;
class FieldColumn;
class FieldHost;
class QLabel;

class FieldFrame : public QWidget, public IHostedControl, public _IFtbControl
{
    Q_OBJECT
    Q_INTERFACES(IHostedControl _IFtbControl)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool UseMnemonic READ UseMnemonic WRITE setUseMnemonic)
    Q_PROPERTY(int LabelAlign READ LabelAlign WRITE setLabelAlign)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE setLabelWidth)

public:
    explicit FieldFrame(QWidget *parent = nullptr);
    ~FieldFrame() override;

    QString Caption() const;
    virtual void setCaption(const QString &caption);
    // Whether "&" in the caption marks an access key that moves the focus to the input.
    bool UseMnemonic() const;
    void setUseMnemonic(bool on);
    // 1 the label above the input, 3 to its left; error 380 for any other value, nothing changed.
    int32_t LabelAlign() const { return m_labelAlign; }
    void setLabelAlign(int32_t align);
    // Twips; 0 hides the label.
    int32_t LabelWidth() const;
    void setLabelWidth(int32_t twips);
    Q_INVOKABLE void AboutBox();

    // ---- for the library's own code: the property page, the table control, the OLE window ----
    Extender *GetExtender() const;
    Hwnd hWnd() const { return hwndOf(this); }
    // Yellow for a label bound to a column, else the button face.
    void MarkConnected(bool fConnected);
    // At design time: joins the control to the table control it would find at run time, which marks
    // the label when the column exists. Nothing at run time.
    void UpdateDesignMarking();

    bool Joined() const { return fJoined; }
    int16_t ColumnIndex() const { return intColumnIndex; }
    // The host form is being designed (its ambient UserMode is False).
    bool DesignTime() const;
    QLabel *label() const { return lbl1; }

protected:
    // Places the label and the input after the control was resized or a geometry property changed;
    // `FrameResize` calls it once the label width has followed the edges.
    virtual void ResizeContents() = 0;
    // The control's size, which a layout that changes its height sets through its extender.
    double controlWidth() const;
    double controlHeight() const;
    void setControlHeight(double twips);
    // A property that changes the geometry lays the control out again, once it was laid out first.
    void Relayout();
    void FrameResize();
    // Entering the focus: tells the joined table control which column is active without moving the
    // focus, and hands the help ids to the inner controls.
    void EnterFocusFrame(const QList<QWidget *> &constituents);
    // The table control the field belongs to, or nullptr.
    FieldHost *ParentTable() const;
    // Register's first half: the column of `hgd` named by the extender's DataField, else the control's
    // name. Sets the joined state and the column index; a control that finds none reports it at design
    // time and gets nullptr.
    FieldColumn *JoinColumn(QObject *hgd);
    void announce(const QString &propertyBagKey);
    // UseMnemonic without telling the host, as a bag being read sets it.
    void applyUseMnemonic(bool on);
    // The input the label's access key gives the focus to.
    void setMnemonicTarget(QWidget *input);
    // Child windows placed in twips, as the host places controls.
    static void placeTwips(QWidget *w, double left, double top, double width, double height);

    void resizeEvent(QResizeEvent *e) override;
    void AmbientChanged(const QString &PropertyName) override;

    QLabel *lbl1;
    int32_t m_labelAlign = 3;
    float m_labelWidth = 1000;
    bool fJoined = false;
    int16_t intColumnIndex = 0;
    bool fLaidOut = false;
    float sngInputHeight = 0;

private:
    bool m_useMnemonic = true;
    QPointer<QWidget> m_mnemonicTarget;
    bool m_resizeBusy = false;
    double m_lastLeft = 0;
    double m_lastRight = 0;
};
