# What `cmake --install` puts where: the two programs, a manual page for
# each, the example song with its configuration, and rzkdump-wav (which
# renders the WAV files of an rzkdump linked whole) where rzkdump finds it. Included from the top
# level once the programs are defined; the test, fuzz and benchmark programs
# and the demo song generator stay in the build tree.
include(GNUInstallDirs)

install(TARGETS ostrel rzkdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rzkdump_wav)
  install(TARGETS rzkdump_wav RUNTIME DESTINATION ${OSTREL_PRIVATE_PROGRAM_DIR})
endif()

# Debian installs manual pages compressed (gzip -9n: no name or time stamp
# in the header, so the bytes depend on the page alone); where gzip is
# missing the pages go in as they are, which man reads as well.
set(manual_pages ostrel.1 rzkdump.1)
find_program(OSTREL_GZIP gzip)
mark_as_advanced(OSTREL_GZIP)
set(installed_pages "")
foreach(page ${manual_pages})
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  if(OSTREL_GZIP)
    set(copy ${PROJECT_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${copy}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                       COMMAND ${OSTREL_GZIP} -9 -n -f ${copy}
                       DEPENDS ${source}
                       COMMENT "Compressing the manual page ${page}"
                       VERBATIM)
    list(APPEND installed_pages ${copy}.gz)
  else()
    list(APPEND installed_pages ${source})
  endif()
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${installed_pages})
install(FILES ${installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/examples/rzk.cfg ${PROJECT_SOURCE_DIR}/examples/demo.mid
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: `cmake --build build --target package` (or cpack in
# the build directory) writes ostrel_<version>_<architecture>.deb.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(OSTREL_PACKAGE_MAINTAINER "ostrel developers <ostrel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME ostrel)
set(CPACK_PACKAGE_VENDOR "ostrel developers")
set(CPACK_PACKAGE_CONTACT ${OSTREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter from Standard MIDI Files to RZK music files")
# Lines of at most 80 characters, as the control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "ostrel converts Standard MIDI Files (format 0 and 1) into .fm files, the\n"
       "RZK music format played by an FM sound driver. A configuration file says\n"
       "which of the driver's voices each MIDI program and drum key is to use; the\n"
       "output lists the PCM sample files of those voices.\n"
       "\n"
       "rzkdump lists and checks .fm files, and previews them as a MIDI file or as\n"
       "a piano roll.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (package
# dpkg-dev), which follows whatever they link; without it, the C and C++
# runtimes every build needs.
find_program(OSTREL_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(OSTREL_DPKG_SHLIBDEPS)
if(OSTREL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
