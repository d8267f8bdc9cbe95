# What `cmake --install` and the Debian package hold: the two programs, the
# shipped data (the legend file, HELP/) in share/kvr350, the manual pages and
# the bash, zsh and fish completions (made in the build tree from the tables),
# the desktop entry, and in the documentation directory the README, the
# copyright file and the changelog.  The program finds its data from its own
# path (../share/kvr350), so any prefix or DESTDIR works without a rebuild.
include(GNUInstallDirs)

set(KVR_PACKAGE_MAINTAINER "KVR-350/S service software developers <maintainers@kvr350.example.org>"
    CACHE STRING "The package's maintainer, \"Name <address>\"")

# The manual pages and the changelog compressed, as a distribution ships them
# (-n: no name or time stamp, so the same sources give the same bytes).
set(KVR_CHANGELOG ${KVR_DOCS_DIR}/changelog)
add_custom_command(
  OUTPUT ${KVR_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DMD=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DOUT=${KVR_CHANGELOG}
          -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${KVR_PACKAGE_MAINTAINER}"
          -P ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  COMMENT "The package's changelog from CHANGELOG.md"
  VERBATIM)
set(KVR_COMPRESSED)
foreach(file kvr350.1 kvr350-radiosim.1 changelog)
  add_custom_command(
    OUTPUT ${KVR_DOCS_DIR}/${file}.gz
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$1.gz\"" sh ${KVR_DOCS_DIR}/${file}
    DEPENDS ${KVR_DOCS_DIR}/${file}
    VERBATIM)
  list(APPEND KVR_COMPRESSED ${KVR_DOCS_DIR}/${file}.gz)
endforeach()
add_custom_target(kvr350_compressed ALL DEPENDS ${KVR_COMPRESSED})

install(TARGETS kvr350 kvr350-radiosim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/flines.dta ${CMAKE_SOURCE_DIR}/data/roles.sql
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr350)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/HELP DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr350)
install(FILES ${KVR_DOCS_DIR}/kvr350.1.gz ${KVR_DOCS_DIR}/kvr350-radiosim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KVR_DOCS_DIR}/kvr350.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvr350)
install(FILES ${KVR_DOCS_DIR}/kvr350.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvr350-radiosim)
install(FILES ${KVR_DOCS_DIR}/_kvr350 DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${KVR_DOCS_DIR}/kvr350.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kvr350.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# A bench as a systemd service (its maintainer scripts make the user it runs as).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kvr350-bench@.service
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/kvr350.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${KVR_DOCS_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make package`: a .deb whose dependencies are the shared libraries the
# programs use (dpkg-shlibdeps: ncurses, yaml-cpp, SQLite, libpq, ...),
# installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr350)
set(CPACK_PACKAGE_VENDOR "KVR-350/S service software")
set(CPACK_PACKAGE_CONTACT "${KVR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KVR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Area engineering service software for the KVR-350/S trunked portable radios")
# The extended description in lines of at most 80 characters, as Debian's
# tools want (CPack puts the summary before it).
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen terminal program to read, edit, archive, align, program and
print the codeplug of a KVR-350/S radio over a radio interface box on a
serial port, with a simulated radio for training and a command line for
scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
                                       ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)
