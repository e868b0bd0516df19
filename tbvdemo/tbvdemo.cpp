// tbvdemo [source [table]]: shows one table in a table control on a plain form, every column of it.
// The source is a database file (SQLite, or Access .mdb/.accdb, which are read-only), a connection
// string ("Provider=PostgreSQL;..."), or a connection file (.conn) as the program writes them. Without
// arguments it opens the sample database's Customers (made from samples/sample.sql when missing);
// without a table, the source's first table.
#include "TbvDemo.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tbvdemo"));
    QApplication::setOrganizationName(QStringLiteral("fernquill"));
    return runTbvDemo(QApplication::arguments());
}
