#pragma once
// What the SQL editor asks before a command with parameters runs, apart from any window: a row for each
// input parameter (a check row for a Boolean one), in the collection's order, and the answers written
// into the parameters. The panel that shows the rows is the window's.

#include <QString>

#include <memory>
#include <vector>

class Variant;
namespace ado {
class Parameter;
class Parameters;
} // namespace ado

class ParameterPrompt
{
public:
    struct Row
    {
        QString name;
        bool check = false; // a Boolean parameter: checked, unchecked or left as it is
        int varType = 8;    // a field row's variant type
    };

    // The rows of the collection's input parameters (unknown direction, input, input and output);
    // output and return values get none.
    explicit ParameterPrompt(ado::Parameters &parameters);

    const std::vector<Row> &rows() const { return m_rows; }
    // Writes one answer a row, in the rows' order: a field row's value (Null when empty); a check row's 1
    // (True) or 0 (False), 2 leaving its parameter as it is.
    void write(const std::vector<Variant> &answers) const;

    // The extra check row, and what the prompt gives by its value: 1 run, 2 run and write the parameters
    // to a scratch table.
    static QString scratchRowText() { return QStringLiteral("Write parameters to scribbling-table"); }
    static QString scratchRowTag() { return QStringLiteral("DispParams"); }
    static int result(int scratchRowValue) { return scratchRowValue != 0 ? 2 : 1; }

private:
    std::vector<Row> m_rows;
    std::vector<std::shared_ptr<ado::Parameter>> m_parameters; // the parameter of each row
};
