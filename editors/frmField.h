#pragma once
// The two small field dialogs: `frmField` lets the user pick a column of the table selected in the
// connections window (to delete it), `frmCreateField` collects a new column's name, type, size and
// flags. Both only collect: the caller shows one modally, reads it after it hid itself, does the work
// and unloads it.

#include "Form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmField : public Form
{
    Q_OBJECT
public:
    explicit frmField(QWidget *parent = nullptr);

    // True once OK was pressed.
    bool fOK = false;
    QComboBox *Combo1() const { return m_combo; }
    QPushButton *cmdOK() const { return m_ok; }
    QPushButton *cmdCancel() const { return m_cancel; }

protected:
    void Form_Load() override;

private:
    QComboBox *m_combo = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

class frmCreateField : public Form
{
    Q_OBJECT
public:
    explicit frmCreateField(QWidget *parent = nullptr);

    QLineEdit *txtName() const { return m_name; }
    QComboBox *cboType() const { return m_type; }
    QLineEdit *txtSize() const { return m_size; }
    QCheckBox *chkNullable() const { return m_nullable; }
    QCheckBox *chkUnique() const { return m_unique; }
    QPushButton *cmdOK() const { return m_ok; }
    QPushButton *cmdCancel() const { return m_cancel; }
    // The chosen type's ADO data type (0 for AutoNumber).
    int typeCode() const;

protected:
    void Form_Load() override;

private:
    void cboType_Click();

    QLineEdit *m_name = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_size = nullptr;
    QCheckBox *m_nullable = nullptr;
    QCheckBox *m_unique = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
