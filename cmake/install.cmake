# What `cmake --install` and the Debian package hold: the two programs, the
# shipped data (the legend file, HELP/) in share/kvr350, the manual page and
# the bash, zsh and fish completions (made in the build tree from the tables).  The program finds its data from its own path
# (../share/kvr350), so any prefix or DESTDIR works without a rebuild.
include(GNUInstallDirs)

install(TARGETS kvr350 kvr350-radiosim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/flines.dta DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr350)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/HELP DESTINATION ${CMAKE_INSTALL_DATADIR}/kvr350)
install(FILES ${KVR_DOCS_DIR}/kvr350.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KVR_DOCS_DIR}/kvr350.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvr350)
install(FILES ${KVR_DOCS_DIR}/kvr350.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvr350-radiosim)
install(FILES ${KVR_DOCS_DIR}/_kvr350 DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${KVR_DOCS_DIR}/kvr350.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make package`: a .deb whose dependencies are the shared libraries the
# programs use (dpkg-shlibdeps), installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr350)
set(CPACK_PACKAGE_VENDOR "KVR-350/S service software")
set(CPACK_PACKAGE_CONTACT "kvr350 maintainers <kvr350@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Area engineering service software for the KVR-350/S trunked portable radios")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen terminal program to read, edit, archive, align, program and print the codeplug of a KVR-350/S radio over a radio interface box on a serial port, with a simulated radio for training and a command line for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)
