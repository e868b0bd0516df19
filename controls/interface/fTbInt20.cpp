// The control-container interface library; its contract is added with the field controls.
