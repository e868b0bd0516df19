#pragma once
// The Schema.ini editor: edits the section of one table of a text-folder connection in place (format,
// header row, character set, decimal symbol and the column list), then lets the table's window read the
// table again. Values the file or the text driver cannot hold are refused before anything is written.

#include "CTable.h"
#include "Form.h"

#include <QString>

#include <array>

class QPushButton;
class grd;
class txt;

class frmSchemaIni : public Form
{
    Q_OBJECT
public:
    frmSchemaIni();

    // Reads the table's section and shows the window (not modally).
    void Pop(const CTable &table);
    const QString &section() const { return m_section; }
    const QString &fileName() const { return m_file; }

    txt *txtFormat = nullptr;
    txt *txtCustomDelimiter = nullptr;
    std::array<txt *, 3> txt1{};
    grd *grd1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdAppend = nullptr;
    QPushButton *cmdInsert = nullptr;
    QPushButton *cmdDelete = nullptr;
    std::array<QPushButton *, 3> cmdUpDown{}; // 0 up, 2 down

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    // False, with the reason shown, when nothing could be written.
    bool cmdApply_Click();
    void cmdUpDown_Click(int index);
    void txtFormat_Change();

protected:
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    CTable m_table;
    QString m_section;
    QString m_file;
    const std::array<QString, 3> m_tags{QStringLiteral("ColNameHeader"), QStringLiteral("CharacterSet"),
                                        QStringLiteral("DecimalSymbol")};
};
