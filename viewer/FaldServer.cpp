// The object viewer.
