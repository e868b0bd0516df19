#pragma once
// "Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=Text": a folder of text files, each a table named
// after its file with the last "." made "#". The folder's Schema.ini describes a file's format and
// columns; a file without a section is read with the connection's defaults and guessed column types.

#include "FileTableDriver.h"
#include "InstalledEngines.h"

class QFileInfo;

namespace ado {

// One file's section of Schema.ini, as the text driver reads it.
struct TextFormat
{
    enum Kind { CsvDelimited, TabDelimited, CustomDelimited, FixedLength };
    Kind kind = CsvDelimited;
    QChar delimiter = u',';
    bool header = true;
    QString characterSet; // "ANSI", "OEM", "UNICODE", "UTF-8" or a code page number
    QChar decimalSymbol = u'.';
    struct Column
    {
        QString name;
        QString type; // as Schema.ini writes it ("Text", "Long", "Currency"...)
        int width = 0;
    };
    std::vector<Column> columns;
    bool hasSection = false;
};

// Reads the section for `fileName` from Schema.ini text; `defaults` fills what the section leaves out.
TextFormat parseSchemaIni(const QString &iniText, const QString &fileName, const TextFormat &defaults);

class TextDriver : public FileTableDriver
{
public:
    QString providerName() const override { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    void open(const OpenArguments &args) override;
    ProviderFacts providerFacts() override;

protected:
    std::vector<std::pair<QString, QString>> fileTables() override;
    std::vector<ColumnInfo> fileColumns(const QString &table) override;
    std::vector<std::vector<Variant>> rows(const QString &table) override;
    void appendRow(const QString &table, const QStringList &columns,
                   const std::vector<Variant> &values) override;
    QString sourceName() const override { return QStringLiteral("The text file"); }
    [[noreturn]] void noColumns(const QString &table) override;

private:
    // The file's name in the folder; raises when the table names no file of the folder.
    QString fileOf(const QString &table) const;
    bool insideFolder(const QFileInfo &file) const;
    TextFormat formatOf(const QString &table) const;
    QString decode(const QByteArray &bytes, const TextFormat &format) const;
    QByteArray encode(const QString &text, const TextFormat &format) const;
    std::vector<QStringList> records(const QString &text, const TextFormat &format) const;
    std::vector<ColumnInfo> columnsOf(const TextFormat &format,
                                      const std::vector<QStringList> &records) const;

    QString m_folder;
    TextFormat m_defaults;
};

} // namespace ado
