# The slow tier (ctest -L slow): an hour of music rendered to a WAV file.
set_tests_properties(FmWavLong.AnHourOfMusicIsWrittenWithinTheMemoryBound PROPERTIES LABELS slow TIMEOUT 1200)
