/*
 * Shows the host's objects in two browsing windows: one lists the connections, commands and
 * recordsets of a data environment, the other goes from forms to their controls to a control's
 * data properties. Both store their object in setObject and read it in Draw, so setObject has to
 * come first. Members are read late bound, by name, and most failures are passed over so that a
 * list shows what could be read. Choosing a row enables a toggle; the toggle opens a sub-viewer on
 * the chosen object, and while that viewer is referenced, later choices are sent to it as well.
 */
#include "HostViewers.h"

#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "Form.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "StatusBar.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

namespace {

// Runs a step of the data environment viewer's Draw; a failure asks Abort, Retry or Ignore. False when
// the user chose to end Draw.
bool drawStep(const std::function<void()> &step)
{
    // Runs until the step succeeds or the user stops retrying. Retry runs the whole step again
    // from its start, so a step has to bear being repeated; Draw's step does, since it only reads
    // members and assigns one text.
    for (;;) {
        Err().Clear();
        if (goPast("the failure is shown in the error message just below, which asks what to do", step))
            return true;
        const int answer = basFald::DefaultError(QStringLiteral("Draw"));
        Err().Clear();
        if (answer == vbRetry)
            continue;
        // Ignore counts as going on: the caller continues with whatever the step had set before it
        // failed.
        return answer == vbIgnore;
    }
}

QObject *itemOf(QObject *collection, const Variant &index)
{
    // The index base is the caller's concern: the data environment's collections are asked from 1,
    // the forms collection from 0. The result is a bare pointer that does not keep the member
    // alive.
    return invoke(collection, QStringLiteral("Item"), {index}).object();
}

// Measures in twips, shared by the constructor and Form_Resize.
constexpr double listLeft = 120;
constexpr double toggleWidth = 975;
constexpr double labelHeight = 240;
constexpr double listGap = 60;
constexpr double refreshMargin = 120;
constexpr double refreshHeight = 375;

} // namespace

// ---- Data environment viewer ----

frmViewDe::frmViewDe()
    : ViewerForm("frmViewDe", QStringLiteral("Data Environment Viewer"), 102, 3330, 5295, true, false)
{
    // Position i means the same kind in all these arrays: 0 connections, 1 commands, 2 recordsets.
    // Form_Resize and Draw use the same order, so a change here has to be made there too.
    const char *const labels[] = {"Connections", "Commands", "Recordsets"};
    const char *const labelNames[] = {"lblCon", "lblCmd", "lblRec"};
    const char *const lists[] = {"lstCon", "lstCmd", "lstRec"};
    const char *const toggles[] = {"chkConView", "chkCmdView", "chkRecView"};
    const char *const captions[] = {"ConView", "CmdView", "RecView"};
    QListWidget *made[3];
    QPushButton *madeToggles[3];
    for (int i = 0; i < 3; ++i) {
        m_labels[i] =
            addLabel(QString::fromLatin1(labelNames[i]), QString::fromLatin1(labels[i]), listLeft, 120, 1500);
        made[i] = new QListWidget(client());
        made[i]->setObjectName(QString::fromLatin1(lists[i]));
        // The handler passed here does nothing, because each toggle needs its own list, collection
        // and viewer; the real handlers are connected below.
        madeToggles[i] = addToggle(
            QString::fromLatin1(toggles[i]), QString::fromLatin1(captions[i]), 0, 120, [] {}, toggleWidth);
        madeToggles[i]->setEnabled(false);
    }
    lstCon = made[0];
    lstCmd = made[1];
    lstRec = made[2];
    chkConView = madeToggles[0];
    chkCmdView = madeToggles[1];
    chkRecView = madeToggles[2];
    // Connections and recordsets are looked up by position, commands by name; the false or true
    // passed here has to match the one in the list's click slot.
    connect(chkConView, &QPushButton::clicked, this, [this] {
        toggle(lstCon, "Connections", false, chkConView, connectionViewer, basFald::KindConnection);
    });
    connect(chkCmdView, &QPushButton::clicked, this,
            [this] { toggle(lstCmd, "Commands", true, chkCmdView, commandViewer, basFald::KindCommand); });
    connect(chkRecView, &QPushButton::clicked, this, [this] {
        toggle(lstRec, "Recordsets", false, chkRecView, recordsetViewer, basFald::KindRecordset);
    });
    // currentRowChanged also fires when the keyboard moves the selection, so the toggle and an
    // open sub-viewer follow that too.
    connect(lstCon, &QListWidget::currentRowChanged, this, &frmViewDe::lstCon_Click);
    connect(lstCmd, &QListWidget::currentRowChanged, this, &frmViewDe::lstCmd_Click);
    connect(lstRec, &QListWidget::currentRowChanged, this, &frmViewDe::lstRec_Click);

    addRefreshButton(listLeft, 0);
    StatusBar1 = new StatusBar(client());
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Has to come last: it places the lists, toggles, refresh button and status bar made above.
    Form_Resize();
}

void frmViewDe::setObject(const Variant &object)
{
    DataEnvironment = object;
}

void frmViewDe::Form_Resize()
{
    // The lists share the height that is left once the labels, the refresh button below the lists and
    // the status bar have theirs; so the layout never changes the window's size and comes to rest at
    // once. A window too small for lists of one line is kept from getting smaller.
    const double barHeight = pixelsToTwipsY(StatusBar1->sizeHint().height());
    // Without the status bar the fixed part is 360 + 2 * 300 + 120 + 375 + 120 = 1575 twips. With
    // a bar of 300 and a ScaleHeight of 4875, 3000 remain, so each list gets 1000 and the lists
    // start at 360, 1660 and 2960.
    const double firstTop = 120 + labelHeight;
    const double fixed =
        firstTop + 2 * (listGap + labelHeight) + refreshMargin + refreshHeight + refreshMargin + barHeight;
    const double minimumList = 255;
    // The minimum applies to the whole window, while the layout counts the client area only; the
    // difference of the two heights is added for what lies around the client.
    setMinimumHeight(twipsToPixelsY(fixed + 3 * minimumList) + (height() - client()->height()));
    const double width = std::max(0.0, ScaleWidth() - 2 * listLeft);
    const double listHeight = std::max(minimumList, (ScaleHeight() - fixed) / 3);
    QListWidget *lists[] = {lstCon, lstCmd, lstRec};
    QPushButton *toggles[] = {chkConView, chkCmdView, chkRecView};
    double top = firstTop;
    for (int i = 0; i < 3; ++i) {
        const double labelTop = top - labelHeight;
        place(m_labels[i], listLeft, labelTop, std::max(0.0, width - toggleWidth), labelHeight);
        // The toggle sits on the label's line, flush with the list's right edge; the label gives
        // up that width so that the two do not overlap.
        place(toggles[i], listLeft + width - toggleWidth, labelTop, toggleWidth, 255);
        place(lists[i], listLeft, top, width, listHeight);
        top += listHeight + listGap + labelHeight;
    }
    // The loop leaves top one gap and one label too far down. In the example above it ends at
    // 4260; less 300 that is 3960, the last list's bottom, and the margin puts the button at 4080.
    const double refreshTop = top - listGap - labelHeight + refreshMargin;
    place(refreshButton(), listLeft, refreshTop, refreshHeight, refreshHeight);
    // Set in pixels, not twips, so that the bar meets the client's bottom edge without rounding.
    const int bar = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, std::max(0, client()->height() - bar), client()->width(), bar);
}

void frmViewDe::Draw()
{
    Variant collections[3];
    const char *const names[] = {"Connections", "Commands", "Recordsets"};
    // Each collection is read in its own guarded step, so one that is missing does not keep the
    // others from being listed.
    for (int i = 0; i < 3; ++i)
        goPastAndClear("an environment without the collection shows it as empty", [&] {
            collections[i] = getProperty(DataEnvironment.object(), QString::fromLatin1(names[i]));
        });

    auto count = [](const Variant &collection) {
        int n = 0;
        if (collection.object())
            goPastAndClear("a collection that cannot count shows as empty",
                           [&] { n = CLng(invoke(collection.object(), QStringLiteral("Count"))); });
        return n;
    };
    QListWidget *lists[] = {lstCon, lstCmd, lstRec};
    for (int i = 0; i < 3; ++i) {
        QListWidget *list = lists[i];
        // Without this, clearing and filling could change the current row and run the click slot,
        // which calls into the environment and redraws an open sub-viewer in the middle of the
        // fill.
        const QSignalBlocker quiet(list);
        list->clear();
        const int n = count(collections[i]);
        for (int item = 1; item <= n; ++item) {
            QString text;
            const bool goOn = drawStep([&] {
                QObject *member = itemOf(collections[i].object(), Variant(int32_t(item)));
                if (i == 0) {
                    text = CStr(getProperty(member, QStringLiteral("ConnectionString")));
                } else if (i == 1) {
                    // This text is more than a caption: selectedObject passes it back to the
                    // collection as the command's key.
                    text = CStr(getProperty(member, QStringLiteral("Name")));
                } else {
                    // A recordset is shown by the name of its active command; one without a
                    // command object is shown by its Source.
                    const Variant command = getProperty(member, QStringLiteral("ActiveCommand"));
                    text = command.object() ? CStr(getProperty(command.object(), QStringLiteral("Name")))
                                            : CStr(getProperty(member, QStringLiteral("Source")));
                }
            });
            // Ending here leaves the current list with the entries read so far, and the lists
            // after it uncleared, with their former entries.
            if (!goOn)
                return;
            // An entry whose text could not be read stays empty, so that entries and members keep
            // their positions.
            list->addItem(text);
        }
    }
}

Variant frmViewDe::selectedObject(QListWidget *list, const char *collection, bool byName) const
{
    // With no row selected this raises an error, which click and toggle both go past.
    QListWidgetItem *item = list->currentItem();
    if (!item)
        raiseError(vbErr::InvalidProcedureCall);
    QObject *members = getProperty(DataEnvironment.object(), QString::fromLatin1(collection)).object();
    // Rows count from 0 and members from 1, so the third entry, row 2, asks for Item(3). This
    // holds because Draw adds one entry per member, even for a text it could not read.
    const Variant index = byName ? Variant(item->text()) : Variant(int32_t(list->currentRow() + 1));
    return Variant::fromUnownedObject(itemOf(members, index));
}

void frmViewDe::click(QListWidget *list, const char *collection, bool byName, QPushButton *toggleButton,
                      QPointer<ViewerForm> &ref, int kind)
{
    Variant object;
    goPastAndClear("an entry that is not there leaves the toggle disabled",
                   [&] { object = selectedObject(list, collection, byName); });
    // If the lookup failed, object is still empty and is judged by its kind like any other, so one
    // test covers both a missing member and one of the wrong kind.
    const bool found = basFald::ViewType(object) == kind;
    toggleButton->setEnabled(found);
    // A selection never opens a viewer; it only updates one that the toggle has opened.
    if (!found || !ref)
        return;
    goPastAndClear("a sub-viewer that cannot draw shows the reads it made, each failure in its box", [&] {
        ref->setObject(object);
        ref->Draw();
        ref->Show();
    });
}

void frmViewDe::toggle(QListWidget *list, const char *collection, bool byName, QPushButton *toggleButton,
                       QPointer<ViewerForm> &ref, int kind)
{
    if (!toggleButton->isChecked()) {
        // A QPointer owns nothing, so this only forgets the window: later selections no longer
        // reach it.
        ref = nullptr;
        return;
    }
    goPastAndClear("a sub-viewer that cannot draw shows the reads it made, each failure in its box", [&] {
        const Variant object = selectedObject(list, collection, byName);
        // A viewer still open is reused; one that is gone or already unloading is replaced, since
        // it could not go on showing the object.
        if (!ref || ref->isUnloading())
            ref = basFald::newViewer(kind);
        ref->setObject(object);
        ref->Draw();
        ref->Show();
    });
}

void frmViewDe::lstCon_Click()
{
    click(lstCon, "Connections", false, chkConView, connectionViewer, basFald::KindConnection);
}

void frmViewDe::lstCmd_Click()
{
    click(lstCmd, "Commands", true, chkCmdView, commandViewer, basFald::KindCommand);
}

void frmViewDe::lstRec_Click()
{
    click(lstRec, "Recordsets", false, chkRecView, recordsetViewer, basFald::KindRecordset);
}

// ---- Forms viewer ----

std::vector<QObject *> formControls(QObject *form)
{
    // Hosted controls come first, as their extenders, then the form's other named widgets. A form
    // that is no widget, or a null one, yields no widgets of the second sort.
    std::vector<QObject *> controls;
    QList<QWidget *> hostedWidgets;
    if (Controls *hosted = Controls::findOf(form)) {
        for (Extender *e : hosted->items()) {
            controls.push_back(e);
            if (QWidget *w = e->widget())
                hostedWidgets << w;
        }
    }
    auto *formWidget = qobject_cast<QWidget *>(form);
    if (!formWidget)
        return controls;
    // The search goes through all levels, so it also meets Qt's internal children and the inner
    // parts of hosted controls; the tests below drop both. A hosted control's own widget is
    // dropped as well, because its extender is already listed.
    for (QWidget *w : formWidget->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->isWindow())
            continue;
        bool insideHosted = false;
        for (QWidget *h : hostedWidgets)
            if (h == w || h->isAncestorOf(w))
                insideHosted = true;
        if (!insideHosted)
            controls.push_back(w);
    }
    return controls;
}

Variant controlMember(QObject *control, const QString &name)
{
    const bool isName = name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0;
    if (auto *extender = qobject_cast<Extender *>(control)) {
        // Answered before the control's object is asked, so that a Name member of its own cannot
        // hide the name the control has on the form.
        if (isName)
            return Variant(extender->Name());
        if (QObject *own = extender->object()) {
            try {
                return getProperty(own, name);
            } catch (const ComError &e) {
                // Only "not supported" moves on to the extender. Other errors reach the caller, so
                // a member that exists but fails is not mistaken for one that is lacking.
                if (e.number() != vbErr::ObjectDoesntSupport)
                    throw;
            }
        }
        return getProperty(extender, name);
    }
    if (!control)
        raiseError(vbErr::ObjectVariableNotSet);
    if (isName)
        return Variant(control->objectName());
    return getProperty(control, name);
}

namespace {
QString nameOf(QObject *object)
{
    if (auto *form = qobject_cast<Form *>(object))
        return form->Name();
    try {
        return CStr(controlMember(object, QStringLiteral("Name")));
    } catch (const ComError &) {
        // Reached for a null object too, since controlMember raises an error for it; the name is
        // then empty.
        return object ? object->objectName() : QString();
    }
}
} // namespace

frmViewFrms::frmViewFrms()
    : ViewerForm("frmViewFrms", QStringLiteral("Forms Viewer"), 103, 3225, 5385, false, false)
{
    addLabel(QStringLiteral("lblFrm"), QStringLiteral("Forms"), 120, 120, 1500);
    cboFrm = new QListWidget(client());
    cboFrm->setObjectName(QStringLiteral("cboFrm"));
    place(cboFrm, 120, 360, 2985, 1335);
    addLabel(QStringLiteral("lblCtl"), QStringLiteral("Controls"), 120, 1815, 1500);
    cboCtl = new QListWidget(client());
    cboCtl->setObjectName(QStringLiteral("cboCtl"));
    place(cboCtl, 120, 2055, 2985, 1335);
    addLabel(QStringLiteral("lblPrp"), QStringLiteral("Properties"), 120, 3510, 1500);
    chkRecView = addToggle(QStringLiteral("chkRecView"), QStringLiteral("View"), 2130, 3495,
                           [this] { chkRecView_Click(); });
    chkRecView->setEnabled(false);
    cboPrp = new QListWidget(client());
    cboPrp->setObjectName(QStringLiteral("cboPrp"));
    place(cboPrp, 120, 3750, 2985, 1020);
    addRefreshButton(120, 4890);
    connect(cboFrm, &QListWidget::currentRowChanged, this, &frmViewFrms::cboFrm_Click);
    connect(cboCtl, &QListWidget::currentRowChanged, this, &frmViewFrms::cboCtl_Click);
    connect(cboPrp, &QListWidget::currentRowChanged, this, &frmViewFrms::cboPrp_Click);
}

void frmViewFrms::setObject(const Variant &object)
{
    Forms = object;
}

void frmViewFrms::Draw()
{
    const QSignalBlocker quiet(cboFrm);
    cboFrm->clear();
    m_forms.clear();
    goPastAndClear("a forms collection that fails part way lists the forms read so far", [this] {
        QObject *forms = Forms.object();
        const int n = CLng(invoke(forms, QStringLiteral("Count")));
        for (int i = 0; i < n; ++i) {
            QObject *form = itemOf(forms, Variant(int32_t(i)));
            // The library's own windows are no forms of the host's.
            if (qobject_cast<ViewerForm *>(form))
                continue;
            // The row in cboFrm is the index into m_forms, so both grow together and skipped
            // windows take no row: with a viewer at index 1, the form at index 2 becomes row 1.
            // The name is read before either grows, so a failure there leaves them in step.
            cboFrm->addItem(nameOf(form));
            m_forms.emplace_back(form);
        }
    });
}

void frmViewFrms::cboFrm_Click()
{
    const int row = cboFrm->currentRow();
    m_form = row >= 0 && row < int(m_forms.size()) ? m_forms[size_t(row)].data() : nullptr;
    // Dropped before the lists are refilled, so that no property is read from a control of the
    // form shown before.
    m_control = nullptr;
    {
        const QSignalBlocker quiet(cboCtl);
        cboCtl->clear();
        goPastAndClear("a form that fails part way lists the controls read so far", [this] {
            for (QObject *control : formControls(m_form))
                cboCtl->addItem(nameOf(control));
        });
    }
    const QSignalBlocker quiet(cboPrp);
    cboPrp->clear();
    chkRecView->setEnabled(false);
}

void frmViewFrms::cboCtl_Click()
{
    m_control = nullptr;
    QObject *found = nullptr;
    int matches = 0;
    if (QListWidgetItem *item = cboCtl->currentItem()) {
        // The controls are enumerated afresh and matched by name, not by row, so the pointer found
        // is a current one even if the form's controls have changed since the list was filled.
        for (QObject *control : formControls(m_form))
            if (nameOf(control).compare(item->text(), Qt::CaseInsensitive) == 0) {
                found = control;
                ++matches;
            }
    }
    // A name that several controls share (a control array) finds none of them.
    if (matches == 1)
        m_control = found;

    std::shared_ptr<ado::Recordset> recordset;
    Variant dataSource;
    if (m_control) {
        goPast("a control without a recordset shows none", [&] {
            recordset =
                basFald::objectAs<ado::Recordset>(controlMember(m_control, QStringLiteral("Recordset")));
        });
        goPastAndClear("a control without a data source shows none", [&] {
            const Variant v = controlMember(m_control, QStringLiteral("DataSource"));
            if (v.isObject())
                dataSource = v;
        });
    }
    chkRecView->setEnabled(false);
    const QSignalBlocker quiet(cboPrp);
    cboPrp->clear();
    // The entries added from here on are also instructions: showSelectedEntry splits their text at
    // "=>" and reads the members it names, so the wording has to stay in step with that method.
    if (basFald::ViewType(dataSource) == basFald::KindDataEnvironment)
        cboPrp->addItem(QStringLiteral("DataSource"));
    if (!recordset)
        return;
    cboPrp->addItem(QStringLiteral("Recordset"));
    for (const char *member : {"BoundColumn", "DataField"}) {
        goPastAndClear("a member the control lacks, or a field the recordset lacks, is not shown", [&] {
            const QString field = CStr(controlMember(m_control, QString::fromLatin1(member)));
            // The field itself is not used; the lookup fails for a name the recordset lacks, and
            // that skips the addItem below.
            recordset->Fields().Item(field);
            cboPrp->addItem(QStringLiteral("Recordset=>") + QString::fromLatin1(member));
        });
    }
}

void frmViewFrms::cboPrp_Click()
{
    if (cboPrp->currentRow() < 0)
        return;
    chkRecView->setEnabled(true);
    if (subViewer)
        showSelectedEntry();
}

void frmViewFrms::chkRecView_Click()
{
    if (chkRecView->isChecked())
        showSelectedEntry();
    else
        subViewer = nullptr;
}

void frmViewFrms::showSelectedEntry()
{
    QListWidgetItem *item = cboPrp->currentItem();
    if (!item || !m_control)
        return;
    // "DataSource" gives one part, the member to view. "Recordset=>DataField" gives two: if the
    // control's DataField is "City", the recordset's field "City" is viewed.
    const QStringList parts = item->text().split(QStringLiteral("=>"));
    const QString controlName = nameOf(m_control);
    Variant object;
    try {
        object = controlMember(m_control, parts.at(0));
    } catch (const ComError &e) {
        // Here the user asked for this very member, so a failure is shown, with a title such as
        // txtCity.Recordset, instead of being passed over as in the filling of the lists.
        MsgBox(e.description(), vbOKOnly, controlName + u'.' + parts.at(0));
        return;
    }
    if (parts.size() > 1) {
        Variant value;
        try {
            value = controlMember(m_control, parts.at(1));
        } catch (const ComError &e) {
            MsgBox(e.description(), vbOKOnly, controlName + u'.' + parts.at(1));
            return;
        }
        try {
            // The object's default member: a recordset's field of that name.
            if (auto recordset = basFald::objectAs<ado::Recordset>(object))
                object = Variant::fromObject(recordset->Fields().Item(value));
            else
                object = invoke(object.object(), QStringLiteral("Item"), {value});
        } catch (const ComError &e) {
            QString text;
            // Converting the value may fail as well; guarded like this, it cannot keep the first
            // error's message from being shown.
            goPastAndClear("a value without a text shows an empty one in the message's title",
                           [&] { text = CStr(value); });
            MsgBox(e.description(), vbOKOnly,
                   parts.at(0) + QStringLiteral("(\"") + text + QStringLiteral("\")"));
            return;
        }
    }
    basFald::View(object, subViewer);
}
