#pragma once
// The SQL editor: one window for three uses, chosen by the member that shows it. Command entry (`Pop`
// with a negative type) hands the text the user accepts back to its caller; object design (`PopDesign`)
// edits, saves and executes the script of a database object; parameter input (`InputCmdParameters`)
// asks for the values of a command's parameters in the input panel.

#include "CConnection.h"
#include "CNode.h"
#include "DesignText.h"
#include "Dialect.h"
#include "Form.h"
#include "ParameterPrompt.h"
#include "ScriptFile.h"
#include "SqlRun.h"
#include "SqlTextBox.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
class Parameters;
class StatementRun;
} // namespace ado
class CTable;
class InputPanel;
class SqlWizard;
class WizardRows;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SqlHighlighter;
class StatusBar;
class split;

class frmSqlCommand : public Form
{
    Q_OBJECT
public:
    explicit frmSqlCommand(QWidget *parent = nullptr);
    ~frmSqlCommand() override;

    // The window that command entry uses, made on first use.
    static frmSqlCommand *defaultInstance();

    QString Pop(const QString &strFile, const QString &strCaption, const QString &strDefault,
                const QString &strHelpFile, const QString &lngHelpContext, const QString &strError,
                int eType);
    void SaveScript(CTable &ctab);
    // False when the design could not be fetched (the window is not shown then).
    bool PopDesign(int eType, const QString &strSource);
    // 0 cancelled, 1 run, 2 run and write the parameters to a scratch table.
    int InputCmdParameters(ado::Parameters &prms);

    bool Dirty() const { return m_dirty; }
    void setDirty(bool dirty);

    int state() const { return m_state; }
    // The text as the editor holds it, CR LF between lines.
    QString text() const;
    // A large text is still on its way into the text box.
    bool isLoadingText() const;
    void setText(const QString &text);
    QString fileName() const { return m_file.name(); }
    SqlTextBox *txtSql() const { return m_txtSql; }
    SqlTextBox *txtError() const { return m_txtError; }
    QLineEdit *txtVariant() const { return m_txtVariant; }
    split *split1() const { return m_split; }
    InputPanel *panel() const { return m_panel; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *cmdNext() const { return m_cmdNext; }
    QPushButton *cmdBack() const { return m_cmdBack; }
    // The wizard of this editor (the default instance's lives from one command entry to the next).
    SqlWizard &wizard();
    // Puts the term «name» at the caret and expands it.
    void insertTerm(const QString &name);
    StatusBar *statusBar1() const { return m_status; }
    // The script variant: 0 "?", 1 "Auto", 2 "Alter", 3 "Create".
    int variant() const { return m_designText.variant(); }
    QString header(int variant) const { return m_designText.header(variant); }
    bool isNewObject() const { return m_designText.isNewObject(); }
    QString objectName() const { return m_designText.objectName(); }
    QString schemaName() const { return m_designText.schemaName(); }
    // The text an execution of the design sends.
    QString executeText() const;
    // Lays the window out again (after a resize, a splitter move, a pane shown or hidden).
    void layoutWindow();
    // Shows or hides the error pane with that text.
    void showError(const QString &text);

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void mnuDOpen_Click();
    void mnuDExecute_Click();
    void mnuDSave_Click();
    void mnuDSaveAs_Click();
    void mnuDClose_Click();
    void mnuDVX_Click(int index);
    void mnuDOpenBody_Click();
    void mnuDOpenStructure_Click();
    void mnuECut_Click();
    void mnuECopy_Click();
    void mnuEPaste_Click();
    void mnuEDelete_Click();
    void mnuESelectAll_Click();
    void mnuEdit_Opening();
    void mnuSInsCommand_Click();
    void mnuSInsExpression_Click();
    void mnuSInsField_Click();
    void mnuSInsFieldList_Click();
    void mnuSInsFunction_Click();
    void mnuSInsOther_Click();
    void mnuSSelectTables_Click();
    void mnuSAppAlterSequenceTerms_Click();
    void mnuSqlCook_Opening();
    void cmdNext_Click();
    void cmdBack_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    void buildMenus();
    void waitWhileVisible();
    bool save(bool ask);
    // Changes the variant and the text's header words with it.
    void applyVariant(int variant);
    // Shows the variant: menu checks, the header box, Execute's caption.
    void showVariant();
    void parseObjectName(bool complete);
    void refreshCaption();
    bool fetchDesign(int eType, const QString &strSource);
    void executeDesign();
    // The design's statements run aside (m_run), then the tree and the text follow the database;
    // `error`: why there is no run.
    void runDesign(QString error);
    void executeParameters();
    Dialect dialect() const;
    // The text is read with "#" comments (MySQL's script lexis).
    bool hashComments() const;
    // The text the wizard gives, put into the text box.
    void setWizardText(const QString &text);
    // The panel rebuilt from the wizard's rows, the buttons set by whether rows wait.
    void showWizardRows();

    struct Wizard;
    std::shared_ptr<Wizard> m_wizard;

    int m_state = 0;
    int m_eType = -1;
    // What Pop and InputCmdParameters return: the accepted text; 0, 1 or 2 for the parameters.
    struct Answer
    {
        QString text;
        int parameters = 0;
    };
    std::shared_ptr<Answer> m_answer = std::make_shared<Answer>();
    QString m_defaultText;
    QString m_title;
    bool m_dirty = false;
    bool m_design = false;
    bool m_loading = false;
    ScriptFile m_file;
    CConnection m_connection;
    CNode m_node;
    QString m_nodeKey;
    double m_panelPosition = 0.3;
    double m_errorPosition = 0.5;

    DesignText m_designText;
    bool m_oracle = false;

    ado::StatementRun *m_run = nullptr;      // the statements running aside, while they do
    int m_closeAfterRun = -1;                // the unload asked for meanwhile (its mode), done once they end
    std::optional<ParameterPrompt> m_prompt; // the parameters asked for, while they are

    QWidget *m_client = nullptr;
    SqlTextBox *m_txtSql = nullptr;
    SqlTextBox *m_txtError = nullptr;
    QLineEdit *m_txtVariant = nullptr;
    split *m_split = nullptr;
    InputPanel *m_panel = nullptr;
    std::unique_ptr<WizardRows> m_wizardRows; // the wizard's rows in the panel
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdBack = nullptr;
    StatusBar *m_status = nullptr;
    SqlHighlighter *m_highlighter = nullptr;
};
