#include "mtb.h"

#include "MultiLineTextBox.h"
#include "Screen.h"

mtb::mtb(QWidget *parent)
    : QWidget(parent)
    , Text1(new MultiLineTextBox(this))
{
    Text1->setObjectName(QStringLiteral("Text1"));
    setFocusProxy(Text1);
    // The size it has on a form before its host places it.
    resize(twipsToPixelsX(1200), twipsToPixelsY(480));
    Text1->setGeometry(rect());
}

QObject *mtb::textBoxObject() const
{
    return Text1;
}

void mtb::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    Text1->setGeometry(contentsRect());
}
