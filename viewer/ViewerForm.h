#pragma once
// The pattern every viewer window follows: property boxes that each show one property of the window's
// object, read by the box's caption; grids that list child collections; a refresh button (and F5 where
// the window has it); toggle buttons that open sub-viewers for related objects; F1 for the window's help
// context. Positions and sizes are in twips.

#include "Form.h"
#include "basFald.h"

#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <map>

class FlexGrid;
class PropertyBox;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace ado {
class Properties;
}

class ViewerForm : public Form
{
    Q_OBJECT
public:
    ~ViewerForm() override;

    // Sets the window's object variable from what a view request was given; windows opened only as
    // sub-viewers take their object through a typed setter instead.
    virtual void setObject(const Variant &object);
    // Fills the window from its object; may be called any number of times.
    virtual void Draw() {}

    int HelpContextID() const { return m_helpContext; }
    // The property boxes, by their index in the control array and by caption; nullptr when there is none.
    PropertyBox *txtPrp(int index) const;
    PropertyBox *box(const QString &caption) const;
    QPushButton *refreshButton() const { return m_refresh; }

public slots:
    void cmdRefresh_Click() { Draw(); }

protected:
    // name: the window class's name; helpContext 0 for none; refreshKey: F5 calls Draw.
    ViewerForm(const char *name, const QString &caption, int helpContext, double clientWidth,
               double clientHeight, bool sizable, bool refreshKey);

    QWidget *client() const { return m_client; }
    static void place(QWidget *w, double left, double top, double width, double height);
    PropertyBox *addBox(int index, const QString &caption, double left, double top, double width,
                        double labelWidth = 1000);
    // A multi-line box with its caption above it.
    PropertyBox *addMemoBox(int index, const QString &caption, double left, double top, double width,
                            double height);
    QLabel *addLabel(const QString &name, const QString &caption, double left, double top, double width);
    // A grid under a label that names its collection.
    FlexGrid *addGrid(const QString &name, const QString &label, double left, double top, double width,
                      double height);
    // A sub-viewer toggle: a check box drawn as a toggle button; `clicked` runs on every click.
    QPushButton *addToggle(const QString &name, const QString &caption, double left, double top,
                           const std::function<void()> &clicked, double width = 975);
    void addRefreshButton(double left, double top);

    using EnumTables = std::map<QString, basFald::EnumTable>;
    // Fills every box with the property its caption names, read by `read`, or the error text of the
    // failed read; numbers of an enumeration that `enums` names for the caption show by name.
    void drawBoxes(const std::function<Variant(const QString &)> &read, const EnumTables &enums = {});

    void Form_KeyDown(int &keyCode, int shift) override;

private:
    void showHelp();

    QWidget *m_client;
    QPushButton *m_refresh = nullptr;
    std::map<int, PropertyBox *> m_boxes;
    int m_helpContext;
    bool m_refreshKey;
};

// The frame "Attributes": an object's attribute bits as a number and a check box per bit. The boxes only
// display the bits of the number: a click never changes them.
class AttributeBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit AttributeBox(QWidget *parent);

    QLineEdit *txtAttributes;
    // A box for a bit, placed in twips within the frame.
    QCheckBox *addBit(const QString &caption, int bit, double left, double top, double width);
    // The number is written when it differs from the one shown; otherwise the boxes are set from it again.
    void setAttributes(int attributes);

private:
    void showBits();

    std::vector<std::pair<QCheckBox *, int>> m_bits;
};

// One toggle's window: made at its first use, and made anew once the user closed it.
template<typename W> W *subViewer(QPointer<ViewerForm> &ref)
{
    if (!ref || ref->isUnloading() || !qobject_cast<W *>(ref.data()))
        ref = new W();
    return static_cast<W *>(ref.data());
}

// A toggle's action. On: its window is made where needed, gets its object from `set`, is drawn and
// shown. Off: the reference is let go and the window stays open.
template<typename W, typename Set> void runToggle(QPushButton *toggle, QPointer<ViewerForm> &ref, Set set)
{
    if (!toggle->isChecked()) {
        ref = nullptr;
        return;
    }
    W *w = subViewer<W>(ref);
    set(w);
    w->Draw();
    w->Show();
}

// Filling a grid from nothing: no rows, the column widths, a header line; then one line per member of a
// collection, and an ending.
namespace grids {
void begin(FlexGrid *grid, const std::vector<double> &widths, const QString &header);
// A grid with the header alone keeps it as its fixed row; otherwise the first row is the fixed header.
void fixHeader(FlexGrid *grid);
// The standard ending: the fixed header, the rows sorted by the first column with the generic ascending
// sort, the second column current.
void endSorted(FlexGrid *grid);
// The standard "Properties" grid of an object's dynamic properties; a collection that cannot be read
// leaves the header alone. Ends with fixHeader only; the caller sorts where the window does.
void fillProperties(FlexGrid *grid, const std::function<ado::Properties &()> &properties);
} // namespace grids
