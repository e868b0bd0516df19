#include "mtb.h"
#include "ComServer.h"
#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "LateBinding.h"
#include "MultiLineTextBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <gtest/gtest.h>

TEST(mtb, TheTextBoxFillsTheControlAfterEveryResize)
{
    QWidget host;
    auto *box = new mtb(&host);
    host.show();
    EXPECT_EQ(box->TextBox()->geometry(), box->rect());
    for (const QSize size : {QSize(200, 80), QSize(40, 300), QSize(1, 1)}) {
        box->resize(size);
        EXPECT_EQ(box->TextBox()->geometry(), QRect(QPoint(0, 0), size));
    }

    // Text wraps at the box's width and brings a vertical scroll bar when it is taller than the box.
    box->resize(120, 60);
    box->TextBox()->setText(QStringLiteral("a line long enough to wrap at this width"));
    QApplication::processEvents();
    EXPECT_EQ(box->TextBox()->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(box->TextBox()->verticalScrollBar()->isVisible());
    box->TextBox()->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    QApplication::processEvents();
    EXPECT_TRUE(box->TextBox()->verticalScrollBar()->isVisible());
}

// A host that adds the box by its ProgID finds it through the registry.
TEST(mtb, HostsCreateItByProgId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("SONDREL_REGISTRY_DIR", dir.path().toUtf8());
    void *library = dlopen(com::libraryPathOf(&mtb::staticMetaObject).toUtf8().constData(), RTLD_NOW);
    ASSERT_NE(library, nullptr);
    using Entry = HRESULT (*)();
    auto registerServer = reinterpret_cast<Entry>(dlsym(library, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Entry>(dlsym(library, "DllUnregisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    {
        std::shared_ptr<QObject> object = CreateObject(QStringLiteral("fernquillTb2.mtb"));
        auto *box = qobject_cast<mtb *>(object.get());
        ASSERT_NE(box, nullptr);
        // Bound late, the inner box is its TextBox property.
        const Variant inner = getProperty(object.get(), QStringLiteral("TextBox"));
        EXPECT_EQ(inner.object(), box->TextBox());
    }
    {
        // Placed on a form, the box goes with the form, and the host's reference lets it go once.
        auto *form = new Form;
        Extender *placed = Controls::of(form).Add(QStringLiteral("fernquillTb2.mtb"), QStringLiteral("mtb1"));
        ASSERT_NE(qobject_cast<mtb *>(placed->object()), nullptr);
        delete form;
    }
    EXPECT_EQ(unregisterServer(), S_OK);
    dlclose(library);
    qunsetenv("SONDREL_REGISTRY_DIR");
}
