/*
 * Shows a short window of rows over a read-only clone and scrolls it one record at a time. Init
 * clones the recordset, finds the record to open at and has FillRows build the rows; after that
 * vsc_Change shifts them by bookmark, and lst1_Click writes the picked key into the active column
 * and closes the list. List items, m_avarRowKey and m_avarRowBookmark share one row index, so a
 * step that moves one must move all three. m_fFilling is set while code changes the rows, which
 * keeps selection signals from counting as a pick.
 */
#include "frmLstPopup.h"

#include "AdoEnums.h"
#include "Conversions.h"
#include "DialogHost.h"
#include "Field.h"
#include "FieldHost.h"
#include "Fields.h"
#include "KeyCodes.h"
#include "PopupSupport.h"
#include "Recordset.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basPimGridError.h"
#include "basSqlSupport.h"
#include "basSubclassing.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace {
const QString source = QStringLiteral("Init");

QString rowText(const ado::Field &field)
{
    const Variant v = field.Value();
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}
} // namespace

frmLstPopup::frmLstPopup(QWidget *parent)
    : PopupForm(parent)
{
    setObjectName(QStringLiteral("frmLstPopup"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    auto *client = new QWidget(this);
    client->setBackgroundRole(QPalette::Base);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    lst1 = new QListWidget(client);
    lst1->setObjectName(QStringLiteral("lst1"));
    lst1->setFrameShape(QFrame::NoFrame);
    lst1->setUniformItemSizes(true);
    // The list holds only the rows in view, so its own scroll bars stay off and vsc stands for the
    // position among the records.
    lst1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lst1->setSelectionMode(QAbstractItemView::SingleSelection);
    vsc = new QScrollBar(Qt::Vertical, client);
    vsc->setObjectName(QStringLiteral("vsc"));
    // The list keeps the focus: the scroll bar is worked with the mouse only.
    vsc->setFocusPolicy(Qt::NoFocus);
    vsc->setMinimum(1);
    vsc->setMaximum(1);
    vsc->setFixedWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    watchInner(lst1, false);
    // Both signals also fire when code changes the value or the current row, so such changes run
    // under a QSignalBlocker or with m_fFilling set.
    connect(vsc, &QScrollBar::valueChanged, this, [this] { vsc_Change(); });
    connect(lst1, &QListWidget::currentRowChanged, this, [this] { lst1_Click(); });
    Load();
}

frmLstPopup::~frmLstPopup() = default;

void frmLstPopup::Form_Load() {}

void frmLstPopup::Form_Unload(int &cancel)
{
    Q_UNUSED(cancel);
    m_fldDisplay.reset();
    m_fldBound.reset();
    if (m_recList)
        goPast("a list recordset that will not close is dropped with the popup all the same",
               [&] { m_recList->Close(); });
    m_recList.reset();
}

void frmLstPopup::Init(QObject *owner, const std::shared_ptr<ado::Recordset> &rec, const Variant &varValue,
                       const QString &strDisplayField, const QString &strKeyField)
{
    setOwner(owner);
    // Stays set until the rows are in place. Every early exit up to there goes through abort,
    // since a flag left on would make vsc_Change and lst1_Click ignore the user.
    m_fFilling = true;
    const auto abort = [this] { m_fFilling = false; };
    if (!popupSupport::askedStep(source, [&] {
            if (m_recList)
                goPast("a list recordset that will not close is dropped all the same for the new one",
                       [&] { m_recList->Close(); });
            m_recList.reset();
            if (!rec)
                raiseError(vbErr::ObjectVariableNotSet);
            // The clone has its own current record, so searching and scrolling here leave rec
            // where it stands.
            m_recList = rec->Clone(ado::adLockReadOnly);
        }))
        return abort();
    bool empty = false;
    if (!popupSupport::askedStep(source, [&] { empty = rec->EOF_() && rec->BOF(); }))
        return abort();
    m_varFoundBookmark = Variant();
    // By default filling runs down to the end of the clone, where AbsolutePosition gives adPosEOF.
    m_varStopPosition = Variant(int32_t(ado::adPosEOF));
    if (!empty) {
        if (!popupSupport::askedStep(source, [&] {
                // While rec is adding a record, filling turns upwards at that record's position,
                // so the unfinished record is not listed.
                if (!rec->EOF_() && !rec->BOF() && rec->EditMode() == ado::adEditAdd)
                    m_varStopPosition = Variant(int32_t(rec->AbsolutePosition()));
            }))
            return abort();
        if (!popupSupport::askedStep(source, [&] {
                if (!varValue.isEmpty() && !varValue.isNull()) {
                    m_recList->Find(basSqlSupport::AppendEquals(strKeyField, varValue, QString()), 0,
                                    ado::adSearchForward, Variant(int32_t(ado::adBookmarkFirst)));
                }
                // A value the list does not hold (a key whose record is gone) opens the list at its
                // start, as an empty value does.
                if (varValue.isEmpty() || varValue.isNull() || m_recList->EOF_())
                    m_recList->MoveFirst();
            }))
            return abort();
        if (!popupSupport::askedStep(source, [&] { m_varFoundBookmark = m_recList->Bookmark(); }))
            return abort();
    }
    if (!popupSupport::askedStep(source, [&] {
            m_fldDisplay = m_recList->Fields().Item(strDisplayField);
            m_fldBound = m_recList->Fields().Item(strKeyField);
        }))
        return abort();
    // FillRows writes keys and bookmarks by row index, so both vectors get their full size before
    // the first row is read.
    if (!popupSupport::askedStep(source, [&] { setVisibleLines(maxLines); }))
        return abort();
    QRect cell;
    if (!popupSupport::askedStep(source, [&] {
            cell = popupSupport::currentCell(host());
            move(popupSupport::belowCurrentCell(host()));
        }))
        return abort();
    if (!popupSupport::askedStep(source, [&] {
            lst1->setFixedWidth(cell.width());
            setFixedWidth(vsc->width() + lst1->width());
            vsc->move(lst1->width(), 0);
        }))
        return abort();
    lst1->hide();
    lst1->clear();
    if (empty) {
        setVisibleLines(1);
        m_lngTopPosition = 1;
        const QSignalBlocker block(vsc);
        vsc->setValue(1);
    } else if (!popupSupport::askedStep(source, [&] { FillRows(); })) {
        return abort();
    }
    lst1->show();
    m_fFilling = false;
    if (!popupSupport::askedStep(source, [&] {
            if (DialogHost *h = host())
                h->ShowCellButtonBeside(cell);
        }))
        return;
    setKeyPreview(true);
    if (!popupSupport::askedStep(source, [&] { basSubclassing::HookLstPopup(hwndOf(lst1), hwndOf(vsc)); }))
        return;
    showOwned(lst1);
}

// Adds rows from the found record down. If the stop position is met first, it returns to the found
// record and puts earlier records on top until maxLines rows exist or BOF is reached. With ten
// records and record 9 found, rows 9 and 10 are added, then 8 down to 3 go above them, so the list
// shows 3 to 10.
void frmLstPopup::FillRows()
{
    bool backwards = false;
    for (int i = 0; i < maxLines; ++i) {
        if (!backwards && m_recList->AbsolutePosition() == CLng(m_varStopPosition)) {
            m_recList->setBookmark(m_varFoundBookmark);
            // Selected before rows go in above it: the selection stays with its item as that moves
            // down.
            if (lst1->count() > 0)
                lst1->setCurrentRow(0);
            backwards = true;
            m_recList->MovePrevious();
        }
        if (m_recList->BOF()) {
            setVisibleLines(i);
            break;
        }
        int row = i;
        if (backwards) {
            lst1->insertItem(0, QString());
            for (int j = m_intVisibleLines - 2; j >= 0; --j) {
                m_avarRowKey[size_t(j) + 1] = m_avarRowKey[size_t(j)];
                m_avarRowBookmark[size_t(j) + 1] = m_avarRowBookmark[size_t(j)];
            }
            row = 0;
        } else {
            lst1->addItem(QString());
        }
        FillRow(row);
        if (backwards)
            m_recList->MovePrevious();
        else
            m_recList->MoveNext();
    }
    setFixedHeight(lst1->height());
    if (lst1->count() > 0) {
        // The true position is not computed: 1 means that nothing precedes the top row, while 2
        // leaves the scroll bar one step to go up. Opening at record 10 of 20 therefore sets 2,
        // not 10.
        m_recList->setBookmark(m_avarRowBookmark[0]);
        m_recList->MovePrevious();
        m_lngTopPosition = m_recList->BOF() ? 1 : (vsc->maximum() >= 2 ? 2 : 1);
        {
            const QSignalBlocker block(vsc);
            vsc->setValue(m_lngTopPosition);
        }
        m_recList->setBookmark(m_varFoundBookmark);
        if (lst1->currentRow() < 0)
            lst1->setCurrentRow(0);
    }
}

// Reads the clone's current record into the item, key and bookmark of one row. The caller must
// have moved the clone and added the item first.
void frmLstPopup::FillRow(int row)
{
    lst1->item(row)->setText(rowText(*m_fldDisplay));
    m_avarRowKey[size_t(row)] = m_fldBound->Value();
    m_avarRowBookmark[size_t(row)] = m_recList->Bookmark();
}

void frmLstPopup::setVisibleLines(int n)
{
    m_intVisibleLines = n;
    // With a font 16 pixels high, eight lines make 8 * 16 + 2 = 130 pixels; zero lines leave 2.
    const int h = n * fontMetrics().height() + 2;
    setFixedHeight(std::max(h, 2));
    lst1->setFixedHeight(height());
    if (n > 0) {
        vsc->setVisible(true);
        vsc->setFixedHeight(height());
        vsc->setPageStep(n);
        const int count = m_recList ? m_recList->RecordCount() : 0;
        {
            // The maximum is the last top row that still fills the window: 20 records in 8 lines
            // give 13, 5 records give 1. Signals are blocked because a lower maximum can pull the
            // value down and start a scroll.
            const QSignalBlocker block(vsc);
            vsc->setMaximum(std::max(1, count - n + 1));
        }
        m_avarRowKey.resize(size_t(n));
        m_avarRowBookmark.resize(size_t(n));
    } else {
        vsc->setVisible(false);
    }
}

// Only the difference between the bar's value and m_lngTopPosition counts: a value of 5 after 2
// moves the window three records down, one record at a time. The early returns inside the lambda
// leave just the lambda, so m_fFilling is still cleared at the end.
void frmLstPopup::vsc_Change()
{
    if (m_fFilling || !m_recList || m_intVisibleLines <= 0)
        return;
    m_fFilling = true;
    const int max = vsc->maximum();
    const auto setScroller = [&](int value) {
        const QSignalBlocker block(vsc);
        vsc->setValue(value);
    };
    goPast("a row that cannot be read ends the scroll; the rows shown so far stay", [&] {
        const int step = vsc->value() - m_lngTopPosition;
        const size_t last = size_t(m_intVisibleLines) - 1;
        for (int k = 0; k < -step; ++k) {
            m_recList->setBookmark(m_avarRowBookmark[0]);
            m_recList->MovePrevious();
            if (m_recList->BOF()) {
                Beep();
                m_lngTopPosition = 1;
                setScroller(1);
                return;
            }
            delete lst1->takeItem(lst1->count() - 1);
            lst1->insertItem(0, QString());
            // j stops at 1, so the unsigned index does not wrap; with a single line nothing is
            // shifted.
            for (size_t j = last; j >= 1; --j) {
                m_avarRowKey[j] = m_avarRowKey[j - 1];
                m_avarRowBookmark[j] = m_avarRowBookmark[j - 1];
            }
            FillRow(0);
        }
        for (int k = 0; k < step; ++k) {
            m_recList->setBookmark(m_avarRowBookmark[last]);
            m_recList->MoveNext();
            if (m_recList->EOF_()) {
                Beep();
                m_lngTopPosition = max;
                setScroller(max);
                return;
            }
            delete lst1->takeItem(0);
            for (size_t j = 0; j < last; ++j) {
                m_avarRowKey[j] = m_avarRowKey[j + 1];
                m_avarRowBookmark[j] = m_avarRowBookmark[j + 1];
            }
            lst1->addItem(QString());
            FillRow(int(last));
        }
        // The position is an estimate, so an end value is checked by looking one record further.
        // With a maximum of 13 and the top at 2, one step up gives 1; if a record still precedes
        // the top row, the position and the bar go back to 2 and the user can step up again.
        m_lngTopPosition += step;
        // The scroll bar shows its ends only when the list's ends are in view.
        if (m_lngTopPosition <= 1) {
            m_lngTopPosition = 1;
            m_recList->setBookmark(m_avarRowBookmark[0]);
            m_recList->MovePrevious();
            if (!m_recList->BOF() && max >= 2) {
                m_lngTopPosition = 2;
                setScroller(2);
            }
        } else if (m_lngTopPosition >= max) {
            // The same check at the lower end: with records left below, 13 becomes 12, which keeps
            // one step free.
            m_lngTopPosition = max;
            m_recList->setBookmark(m_avarRowBookmark[last]);
            m_recList->MoveNext();
            if (!m_recList->EOF_()) {
                m_lngTopPosition = max - 1;
                setScroller(int(m_lngTopPosition));
            }
        }
    });
    m_fFilling = false;
}

void frmLstPopup::lst1_Click()
{
    DialogHost *h = host();
    if (m_fFilling || !lst1->isVisible() || !h)
        return;
    const int index = lst1->currentRow();
    if (index < 0 || size_t(index) >= m_avarRowKey.size())
        return;
    // The user's pick is a value written: a refusal is shown, never dropped on the way.
    if (!goPast("the failure is shown in the error dialog just below", [&] {
            if (FieldColumn *col = h->ActiveFieldColumn())
                col->setValue(m_avarRowKey[size_t(index)]);
        }))
        basPimGrid::ShowError(h->Connection(), basPimGrid::errorModeOk, QString());
    // The list closes whether or not the write succeeded, but only after it, as Done gives up the
    // owner.
    Done();
}
