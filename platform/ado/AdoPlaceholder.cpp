// Replaced as the data layer is written.
