# The slow tier (ctest -L slow): every real-world song rendered to a WAV file.
set_tests_properties(RealWorld.EverySongRendersToWav PROPERTIES LABELS slow)
