#pragma once
// The contract between a field control and the table control it joins: the table control offers
// itself through Register, the control answers with the index of its column, and the record's value
// travels through Value. Field controls implement _IFtbControl and list it in Q_INTERFACES, so that
// callers find it with qobject_cast on any control.

#include "Variant.h"

#include <QObject>

#include <cstdint>

class _IFtbControl
{
public:
    virtual ~_IFtbControl() = default;
    // `hgd` is the table control; `intCol` comes in as -1 and goes out as the index of the control's
    // column, or stays as it was when the control has no column there.
    virtual void Register(QObject *hgd, int16_t &intCol) = 0;
    virtual Variant Value() = 0;
    // The record's value: shown, and the base later edits are compared with; raises no change event.
    virtual void setValue(const Variant &value) = 0;
};

#define IFtbControl_iid "FtbInterface._IFtbControl/2.0"
Q_DECLARE_INTERFACE(_IFtbControl, IFtbControl_iid)

// The library's own class: it exists so that other classes can take its interface, and does nothing.
class IFtbControl : public QObject, public _IFtbControl
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl)

public:
    explicit IFtbControl(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    void Register(QObject *, int16_t &) override {}
    Variant Value() override { return Variant(); }
    void setValue(const Variant &) override {}
};
