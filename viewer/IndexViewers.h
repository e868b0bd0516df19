/*
 * Each window here holds a shared pointer to the object it shows; that member has to be set before
 * Draw, which fills the boxes and grids from it.
 */
#pragma once
// The sub-viewers of a table's indexes and keys and of a catalog's procedures.

#include "ViewerForm.h"

#include <QPointer>

#include <memory>

class FlexGrid;

namespace adox {
class Index;
class Key;
class Procedure;
} // namespace adox

class frmViewIdx : public ViewerForm
{
    Q_OBJECT
public:
    frmViewIdx();

    std::shared_ptr<adox::Index> Index;

    void Draw() override;

    FlexGrid *fgdColumns;
    FlexGrid *fgdProperties;
};

class frmViewKey : public ViewerForm
{
    Q_OBJECT
public:
    frmViewKey();

    std::shared_ptr<adox::Key> Key;

    void Draw() override;

    FlexGrid *fgdColumns;
};

class frmViewPrc : public ViewerForm
{
    Q_OBJECT
public:
    frmViewPrc();

    std::shared_ptr<adox::Procedure> Procedure;

    void Draw() override;

    QPushButton *chkCmdView;
    // Turns null by itself when the viewer is deleted, so test it before use.
    QPointer<ViewerForm> commandViewer;

public slots:
    void chkCmdView_Click();
};
