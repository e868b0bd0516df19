// The column-information module.
