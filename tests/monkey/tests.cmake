# The monkey plays as a named pupil, whose game keeps its live status file on a writer thread
# of its own (results/LiveStatus.h): it runs under ThreadSanitizer too.
set(threads_tests "^([A-Za-z0-9_]*Threads|Monkey)\\.")
