// The help-launcher control.
