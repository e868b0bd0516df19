// Replaced as the forms runtime is written.
