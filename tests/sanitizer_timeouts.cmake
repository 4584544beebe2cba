# Read by ctest after the discovered tests, in the sanitizer build alone.
# There every start of the interpreter costs some 16 ms (the runtimes' own
# start, and the leak check when it ends) against 0.2 ms in the lean build,
# while the program's own work for a thousand records is under 2 s: a test
# that starts it thousands of times gets the time that takes. Each run in it
# is still bounded by the test's own timeout.
set_tests_properties(ListFile.AThousandRecordsAreCountedAndTheRestNeverRead
                     PROPERTIES TIMEOUT 300)
