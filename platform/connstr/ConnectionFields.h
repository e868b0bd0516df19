#pragma once
// What the connection dialog offers for one kind of connection an engine takes: plain data, written by
// the engine beside its driver (its profile) and handed to the dialog by the program, so that the dialog
// knows no engine of its own. The dialog draws the page of the offer's shape, writes the connection string
// from it and reads a string back to the offer that claims its provider.

#include <QString>

#include <vector>

namespace connstr {

struct ConnectionFields
{
    enum class Shape {
        // "File:" with a browse button, and a "Read-only" box; written "Data Source" and "Mode=Read".
        File,
        // "Server:" (starting at "localhost"), "Port:" and "Database:"; written "Data Source", "Port" and
        // "Initial Catalog". A port written after the server ("host:port") is shown in the port field.
        Server,
        // "Folder:" with a browse button, and a "First line holds the column names" box; written "Data
        // Source" and the offer's extended properties.
        Folder,
    };

    // The number the dialog knows the offer by (ConnectionDialog::Kind); unique among the offers.
    int kind = -1;
    // The offer as the provider list shows it.
    QString caption;
    Shape shape = Shape::File;
    // The "Provider" the string names. A string is this offer's when it names this provider (case
    // aside), or, with providerPrefix, a provider that begins with it (a versioned name).
    QString provider;
    bool providerPrefix = false;
    // Folder: the "Extended Properties" written, "%1" standing for "Yes" or "No" as the header box says.
    // A string of this provider is this offer's only when its extended properties begin with the words
    // before the first ";" (an offer with none takes the provider's other strings).
    QString extendedProperties;
    // Server: the port the port field shows for a string that names none.
    int defaultPort = 0;
    // File: the browse dialog's filter ("name (*.a;*.b)|*.a;*.b|...").
    QString fileFilter;
    // File: the file is opened for reading only, whatever the box says.
    bool alwaysReadOnly = false;
    // The user name and password fields apply: the engine takes a login.
    bool logsIn = false;
    // Listed after the installed ODBC drivers and data sources (files that a provider reads), where the
    // others come before them.
    bool afterOdbc = false;
    // Takes a string that no offer claims (its provider is unknown or missing); one offer does.
    bool readsOtherProviders = false;
};

using ConnectionOffers = std::vector<ConnectionFields>;

} // namespace connstr
