// Replaced as the catalog objects are written.
