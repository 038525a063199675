# A named pupil's game keeps its live status file on a writer thread of its own
# (results/LiveStatus.h): the application's runs with a name start that thread, so they run
# under ThreadSanitizer too.
set(threads_tests "^([A-Za-z0-9_]*Threads|AppRun)\\.")
