# Every sound test runs decode threads: all are labelled "threads", with a longer timeout.
set(threads_tests ".")
set(threads_timeout 120)

# The tests make their own sounds and call libvorbis directly (vorbisenc alone does not bring it).
pkg_check_modules(SOUND_TEST_VORBIS REQUIRED IMPORTED_TARGET vorbis)
target_link_libraries(tests_sound PRIVATE PkgConfig::SOUND_TEST_VORBIS)
