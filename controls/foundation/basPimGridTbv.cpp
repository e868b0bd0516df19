#include "basPimGridTbv.h"

#include "ComError.h"
#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "LateBinding.h"
#include "tbv.h"

namespace basPimGrid {

namespace {
thread_local QString libraryHelpFile = QStringLiteral("fTb2.chm");
}

QString LibraryHelpFile()
{
    return libraryHelpFile;
}

void setLibraryHelpFile(const QString &file)
{
    libraryHelpFile = file;
}

tbv *AsTbv(QObject *object)
{
    if (!object)
        return nullptr;
    if (tbv *t = qobject_cast<tbv *>(object))
        return t;
    if (Extender *e = qobject_cast<Extender *>(object))
        return qobject_cast<tbv *>(e->object());
    tbv *found = nullptr;
    resumeNext([&] { found = qobject_cast<tbv *>(getProperty(object, QStringLiteral("object")).object()); });
    Err().Clear();
    return found;
}

tbv *FindParentTbv(Extender *objExtender, bool fContainerOnly)
{
    if (!objExtender)
        return nullptr;
    const Variant source = objExtender->DataSource();
    const bool noSource = source.vt() == vbString ? source.stringValue().isEmpty() : source.isNothing();
    if (!objExtender->DataMember().isEmpty() && !fContainerOnly && noSource) {
        Form *form = objExtender->Parent();
        Controls *controls = Controls::findOf(form);
        return controls ? AsTbv(controls->find(objExtender->DataMember())) : nullptr;
    }
    QObject *current = objExtender->Container();
    while (current) {
        if (tbv *t = AsTbv(current))
            return t;
        Extender *e = qobject_cast<Extender *>(current);
        // The chain ends at the form, which sits in no container.
        if (!e)
            return nullptr;
        current = e->Container();
    }
    return nullptr;
}

void ApplyHelpIds(Extender *objExtender, const QList<QObject *> &colControls)
{
    if (!objExtender)
        return;
    int whatsThis = objExtender->WhatsThisHelpID();
    int context = objExtender->HelpContextID();
    if (Form *form = objExtender->Parent()) {
        if (!form->HelpFile().isEmpty())
            setLibraryHelpFile(form->HelpFile());
        if (context == 0)
            context = form->HelpContextID();
    }
    for (QObject *control : colControls) {
        if (!control)
            continue;
        control->setProperty("WhatsThisHelpID", whatsThis);
        control->setProperty("HelpContextID", context);
    }
}

} // namespace basPimGrid
