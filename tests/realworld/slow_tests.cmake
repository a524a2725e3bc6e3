# The slow tier (ctest -L slow): every real-world song rendered to a WAV file
# (a few of them are in the quick run).
set_tests_properties(RealWorldWav.EverySongRenders PROPERTIES LABELS slow TIMEOUT 1200)
