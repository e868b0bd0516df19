#pragma once
// The viewer library's one public class: View opens a new modeless window for an ADO Connection,
// Command, Recordset or Field, a data environment or a host's collection of forms. A host uses the
// calling thread's instance and never needs to make one; when an instance ends, every window of the
// library closes.
//
//   CFald::instance().View(Variant::fromObject(connection));

#include "Variant.h"

#include <QObject>

class CFald : public QObject
{
    Q_OBJECT
public:
    CFald();
    ~CFald() override;

    // The calling thread's instance.
    static CFald &instance();

    // Shows the object in a new window of its kind; the object itself is left as it is. Reports only
    // "nothing" and "of unknown type" to the user, and never raises an error to the caller.
    Q_INVOKABLE void View(const Variant &v);
};
