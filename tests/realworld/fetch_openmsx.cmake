# Fetches Debian's package openttd-openmsx into DEST and unpacks it there:
# the real-world set of Standard MIDI Files. Nothing is installed on the
# system. When the package cannot be had, a note says so and the real-world
# tests skip themselves; an unpacked set from an earlier run is reused.
if(NOT DEST)
  message(FATAL_ERROR "DEST is not set")
endif()
set(root "${DEST}/root")
file(GLOB_RECURSE found "${root}/*.mid")
if(found)
  message(STATUS "real-world set already unpacked in ${root}")
  return()
endif()

find_program(APT_GET apt-get)
find_program(DPKG dpkg)
if(NOT APT_GET OR NOT DPKG)
  message(STATUS "openttd-openmsx cannot be had: apt-get or dpkg is missing")
  return()
endif()

file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
execute_process(COMMAND "${APT_GET}" download openttd-openmsx
                WORKING_DIRECTORY "${DEST}"
                RESULT_VARIABLE download_result
                OUTPUT_VARIABLE download_output ERROR_VARIABLE download_output)
file(GLOB packages "${DEST}/openttd-openmsx_*.deb")
if(NOT download_result EQUAL 0 OR NOT packages)
  message(STATUS "openttd-openmsx cannot be had: apt-get download failed:\n${download_output}")
  return()
endif()
list(GET packages 0 package)
execute_process(COMMAND "${DPKG}" -x "${package}" "${root}"
                RESULT_VARIABLE unpack_result
                OUTPUT_VARIABLE unpack_output ERROR_VARIABLE unpack_output)
if(NOT unpack_result EQUAL 0)
  file(REMOVE_RECURSE "${root}")
  message(STATUS "openttd-openmsx cannot be had: dpkg -x failed:\n${unpack_output}")
  return()
endif()
message(STATUS "real-world set unpacked from ${package}")
