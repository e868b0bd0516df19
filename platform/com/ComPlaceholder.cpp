// Replaced as the object layer is written.
