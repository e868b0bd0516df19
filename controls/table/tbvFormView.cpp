// The form view's field controls: the host's controls that belong to this table control, the
// controls placed inside it, and those it makes for columns that have none; each joins its column.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Form.h"
#include "IFtbControl.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "Screen.h"
#include "TbvFinding.h"
#include "Toolbar.h"
#include "basPimGridTbv.h"

#include <QFontMetrics>

#include <algorithm>

// Binds field controls to the columns of this table control and arranges them on picForm.
// LayoutFormView registers the host's controls first, because a column counts as having none while
// its BoundControl is null, and only then are fields made for the columns still without one.
// AutoCreateFieldControls makes a single field and can also replace one later, outside a layout.
// Both paths join control and column through RegisterFieldControl and even out the labels through
// FitMadeFieldLabels. They share m_colFormControls, kept in tab order.
QString tbv::ControlName() const
{
    const Extender *e = UserControl::extenderOf(this);
    return e ? e->Name() : objectName();
}

QObject *tbv::ParentObject() const
{
    return UserControl::Parent(this);
}

// The field names its own column: Register answers through its second argument. A null control, an
// object that is no field control or a field without a column returns quietly, and an error ends
// here too, so callers cannot tell whether the join took place.
void tbv::RegisterFieldControl(Extender *control)
{
    goPastAndClear("a field control that cannot join a column stays empty; the form view shows the others",
                   [&] {
                       QObject *object = control ? control->object() : nullptr;
                       auto *field = qobject_cast<_IFtbControl *>(object);
                       if (!field)
                           return;
                       // Stays below zero when Register finds no column, which leaves every column
                       // as it was.
                       int16_t column = -1;
                       field->Register(this, column);
                       if (column < 0)
                           return;
                       Column *c = m_mColumns->Item(Variant(int32_t(column)));
                       c->setBoundControl(control);
                       c->setContainedControl(object);
                   });
}

void tbv::LayoutFormView()
{
    // Outside user mode no field is touched, but the layout is still marked done and the data
    // pushed.
    if (userMode()) {
        Controls *host = UserControl::ParentControls(this);
        std::vector<Extender *> laid;
        if (host) {
            for (Extender *e : host->items()) {
                // The host may hold fields of other table controls; only those whose parent is
                // this one are registered.
                if (qobject_cast<_IFtbControl *>(e->object()) && basPimGrid::FindParentTbv(e, false) == this)
                    RegisterFieldControl(e);
            }
        }
        // The layout value is a set of bits: 5, for example, both moves the contained controls (1)
        // and makes the absent ones (4).
        if (m_lngFormLayout & 1) {
            for (Extender *e : FieldControlsInside()) {
                laid.push_back(e);
                if (QWidget *w = e->widget()) {
                    // Read before setParent, which moves the widget to (0, 0) of its new parent
                    // and hides it; hence the move and setVisible after it.
                    const QPoint at = w->pos();
                    w->setParent(picForm);
                    w->move(at);
                    w->setVisible(e->Visible());
                }
            }
        }
        if (m_lngFormLayout & 4) {
            std::vector<Extender *> made;
            // Made fields follow this control in the tab order, and follow any bound field met on
            // the way. With an own index of 3, two made fields get 4 and 5; a bound column at 9
            // then lifts the count, and the next made field gets 10.
            int tab = 0;
            if (Extender *self = UserControl::extenderOf(this))
                tab = self->TabIndex();
            for (const std::shared_ptr<Column> &c : m_mColumns->items()) {
                if (!c->BoundControl() && c->Visible()) {
                    Extender *created = nullptr;
                    bool ok = false;
                    AutoCreateFieldControls(c.get(), false, created, ok);
                    if (ok && created) {
                        laid.push_back(created);
                        made.push_back(created);
                        ++tab;
                        goPast(
                            "a made field that refuses its tab place is reached in the order the host gives",
                            [&] { created->setTabIndex(tab); });
                    }
                } else if (Extender *bound = c->BoundControl()) {
                    tab = std::max(tab, bound->TabIndex());
                }
            }
            // Runs after the loop, since the widest label is known only when all the fields exist.
            FitMadeFieldLabels(made);
            if (IsGridViewShown() == FormView)
                picForm->show();
        } else {
            picForm->hide();
        }
        // Stable, so that fields with equal tab indexes keep their order: contained ones first,
        // then those made in column order.
        std::stable_sort(laid.begin(), laid.end(),
                         [](Extender *a, Extender *b) { return a->TabIndex() < b->TabIndex(); });
        m_colFormControls.clear();
        for (Extender *e : laid)
            m_colFormControls.emplace_back(e);
    }
    pic1->raise();
    tbr1->update();
    m_fFormLaidOut = true;
    Err().Clear();
    PushData();
}

// Takes two passes, as the widest caption must be known before any field grows. Labels only grow,
// so a repeated call with the same captions changes nothing.
void tbv::FitMadeFieldLabels(const std::vector<Extender *> &made)
{
    // Every label the control made holds its whole caption, and the boxes line up under the widest. A
    // field grows by what its label grows, so that its box keeps its room: a label wider than the field
    // leaves the box none, and the field would take its label back to the width it started with.
    int32_t widest = 0;
    for (Extender *e : made) {
        QWidget *w = e->widget();
        if (!w)
            continue;
        QString caption;
        if (goPast("a field without a caption of its own does not widen the labels",
                   [&] { caption = CStr(::getProperty(e->object(), QStringLiteral("Caption"))); }))
            widest = std::max(
                widest, int32_t(pixelsToTwipsX(QFontMetrics(w->font()).horizontalAdvance(caption) + 8)));
    }
    for (Extender *e : made) {
        goPast("a field without a label width keeps the width it has", [&] {
            const int32_t label = CLng(::getProperty(e->object(), QStringLiteral("LabelWidth")));
            if (label >= widest)
                return;
            // In twips: with a label of 900, a widest of 1400 and a field of 3000, the field
            // becomes 3500 and the label 1400, so the box keeps its 2100.
            e->setWidth(e->Width() + (widest - label));
            ::setProperty(e->object(), QStringLiteral("LabelWidth"), Variant(widest));
        });
    }
    Err().Clear();
}

// The caller gets created and fCreated set together only once the field is made; on every earlier
// return they are null and false. With fReplace the column's present control is taken away first.
void tbv::AutoCreateFieldControls(Column *col, bool fReplace, Extender *&created, bool &fCreated)
{
    created = nullptr;
    fCreated = false;
    Controls *host = UserControl::ParentControls(this);
    if (!host || !col)
        return;
    int tabIndex = -1;
    if (fReplace) {
        goPast("an old field control the host cannot remove stays on the form; the new one takes the column",
               [&] {
                   if (Extender *old = col->BoundControl()) {
                       // Read while the old control still exists; it stays -1 when the column had
                       // none, and the new field then keeps the host's tab place.
                       tabIndex = old->TabIndex();
                       m_colFormControls.erase(
                           std::remove(m_colFormControls.begin(), m_colFormControls.end(), old),
                           m_colFormControls.end());
                       host->Remove(Variant(old->Name()));
                   }
               });
        // Outside the guarded step, so the column is free for the new field even when the host
        // refused the removal.
        col->setBoundControl(nullptr);
        col->setContainedControl(nullptr);
    }
    // A foreign table wins over a check box: a column with both gets the combo box.
    const QString kind = col->GetForeignTbv()      ? QStringLiteral("cbo")
                         : col->IsCheckBoxColumn() ? QStringLiteral("chk")
                                                   : QStringLiteral("txt");
    // For a control named "tbvA" and column 3 this gives "tbvA_Auto_3", the same name a field made
    // earlier for that column had.
    const QString name = ControlName() + QStringLiteral("_Auto_") + QString::number(col->Index());
    Extender *e = nullptr;
    try {
        e = host->Add(QStringLiteral("fernquillTb2.") + kind, name, this);
    } catch (const ComError &error) {
        // Only this error is shown to the user; after any other the method returns silently with
        // fCreated false.
        if (error.number() == 50153)
            MsgBox(error.description(), vbOKOnly | vbCritical, applicationTitle());
        return;
    }
    goPast("a made field that refuses its place or column stays where the host put it, as the user sees",
           [&] {
               if (QWidget *w = e->widget())
                   w->setParent(picForm);
               if (kind == QLatin1String("cbo")) {
                   ::setProperty(e->object(), QStringLiteral("DataField"), Variant(col->Name()));
                   ::setProperty(e->object(), QStringLiteral("ForeignFormButton"), Variant(true));
               } else {
                   e->setDataField(col->Name());
                   if (kind == QLatin1String("txt"))
                       e->setHeight(315);
               }
           });
    goPast("a made field that refuses a caption shows none; its value is shown all the same",
           [&] { ::setProperty(e->object(), QStringLiteral("Caption"), Variant(col->Caption())); });
    // Needed because setParent above hid the widget.
    e->setVisible(true);
    RegisterFieldControl(e);
    col->setAutoCreated(true);
    created = e;
    fCreated = true;
    if (fReplace && tabIndex >= 0) {
        goPast("a field that refuses the old one's tab place is reached in the order the host gives",
               [&] { e->setTabIndex(tabIndex); });
        // The list is in tab order, so the new field goes before the first entry at or past the
        // old place: with 2 and 6 left and an old index of 4, it lands between them. Entries whose
        // control is gone are passed over, and without a match it goes last.
        auto at = std::find_if(m_colFormControls.begin(), m_colFormControls.end(),
                               [&](const QPointer<Extender> &c) { return c && c->TabIndex() >= tabIndex; });
        m_colFormControls.insert(at, e);
    }
    if (fReplace) {
        // The field made in place of another (a lookup's combo box) lines up with the others made.
        std::vector<Extender *> made;
        // All made fields are measured again, because the new caption may be the widest and the
        // others must then grow to it.
        for (const std::shared_ptr<Column> &c : m_mColumns->items())
            if (c->AutoCreated() && c->BoundControl())
                made.push_back(c->BoundControl());
        FitMadeFieldLabels(made);
    }
    Err().Clear();
}
