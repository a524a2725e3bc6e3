# Regenerates the demo song and checks that examples/demo.mid is what the
# generator writes today.
#   cmake -DGENERATOR=... -DEXAMPLE=... -DWORK_FILE=... -P check_example.cmake
execute_process(COMMAND ${GENERATOR} ${WORK_FILE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "demo_song failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_FILE} ${EXAMPLE}
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${EXAMPLE} is not what demo_song writes; regenerate it with\n"
                      "  ${GENERATOR} ${EXAMPLE}")
endif()
