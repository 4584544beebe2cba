// The interpreter is built here.
