// Subsystem library anchor; the subsystem's units live beside it.
