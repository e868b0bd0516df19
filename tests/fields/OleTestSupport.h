#pragma once
// What the OLE window's tests share: the binary field's button and a class described in the registry.

#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "Registry.h"
#include "frmOLE.h"
#include "tbt.h"
#include "txt.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Clicks the binary field's button; the window it left open, or nullptr.
inline frmOLE *clickOleButton(txt *f)
{
    if (!f->dateButton()) {
        ADD_FAILURE() << "the binary field has no button";
        return nullptr;
    }
    emit f->dateButton()->Click();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return f->oleWindow();
}

// Gives a class the description a pasted object of it takes as its type name.
inline void describeOleClass(const QString &cls, const QString &description)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, cls, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegSetValueEx(key, QString(), REG_SZ, description);
    RegCloseKey(key);
}

// A text field below the table control "tbv1" of the form, joined to its column "obj".
inline txt *addObjectField(Form *form)
{
    Extender *e = Controls::of(form).Add(QStringLiteral("fernquillTb2.txt"), QStringLiteral("txtObj"));
    e->setDataField(QStringLiteral("obj"));
    e->setDataMember(QStringLiteral("tbv1"));
    e->Move(600, 5600, 3000, 360);
    e->setVisible(true);
    return qobject_cast<txt *>(e->object());
}
