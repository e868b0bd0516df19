// The control library; its modules are added subsystem by subsystem.
