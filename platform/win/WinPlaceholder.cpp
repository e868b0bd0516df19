// Replaced as the Windows-service stand-ins are written.
