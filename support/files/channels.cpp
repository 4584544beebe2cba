// The channels are built here.
