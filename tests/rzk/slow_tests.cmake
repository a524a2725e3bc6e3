# The slow tier (ctest -L slow): an hour of music rendered to a WAV file, and
# make demo with a build of its own.
set_tests_properties(FmWavLong.AnHourOfMusicIsWrittenWithinTheMemoryBound PROPERTIES LABELS slow TIMEOUT 1200)
set_tests_properties(MakeDemo.EndsWithWhereTheFileWentAndWhatToTryNext PROPERTIES LABELS slow TIMEOUT 1200)
