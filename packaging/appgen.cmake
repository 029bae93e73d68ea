# What make install puts where, and the Debian package that make package
# builds from the same rules with CPack: the program, its manual pages, the
# README and the notes of doc/ with their pictures, the copyright and the
# changelog.
include(GNUInstallDirs)
install(TARGETS appgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Hosting the form for applicants over ssh: the admin's command and the
# session each applicant gets. Where applications and settings live is fixed
# (the sshd drop-in and the inbox are the host's, whatever the prefix).
set(APPGEN_BINARY ${CMAKE_INSTALL_FULL_BINDIR}/appgen)
set(APPGEN_SESSION ${CMAKE_INSTALL_FULL_LIBEXECDIR}/appgen/appgen-session)
set(APPGEN_DELIVER ${CMAKE_INSTALL_FULL_LIBEXECDIR}/appgen/appgen-deliver)
# The telnet entrance (appgen-host enable --telnet): inetd or systemd starts
# it for each caller, and it runs the same session as ssh.
set(APPGEN_TELNET ${CMAKE_INSTALL_FULL_LIBEXECDIR}/appgen/appgen-telnet)
if(TARGET appgen-telnet)
  target_compile_definitions(appgen-telnet PRIVATE APPGEN_SESSION_PATH="${APPGEN_SESSION}")
  install(TARGETS appgen-telnet RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/appgen)
endif()
set(APPGEN_RECEIVE ${CMAKE_INSTALL_FULL_LIBEXECDIR}/appgen/appgen-receive)
set(APPGEN_CONF /etc/appgen/host.conf)
set(APPGEN_WEB_CONF /etc/appgen/web.conf)
set(APPGEN_STATE /var/lib/appgen)
set(APPGEN_HOST_WEB ${CMAKE_INSTALL_FULL_LIBEXECDIR}/appgen/appgen-host-web)
set(APPGEN_WEB_PAGE ${CMAKE_INSTALL_FULL_DATADIR}/appgen/web/appgen.html)
foreach(script appgen-host appgen-host-web appgen-session appgen-deliver)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/host/${script}.in ${CMAKE_BINARY_DIR}/packaging/${script} @ONLY)
endforeach()
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/appgen-host DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/appgen-session ${CMAKE_BINARY_DIR}/packaging/appgen-deliver
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/appgen)
# The web receiver, which fcgiwrap starts for nginx (appgen-host enable --web).
if(TARGET appgen-receive)
  target_compile_definitions(appgen-receive PRIVATE APPGEN_STATE="${APPGEN_STATE}"
                                                    APPGEN_WEB_CONF="${APPGEN_WEB_CONF}")
  install(TARGETS appgen-receive RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/appgen)
endif()
install(FILES ${CMAKE_BINARY_DIR}/packaging/appgen-host-web DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/appgen)
# The web edition's page, which enable --web serves: make package builds it
# (make web) and names it here; a build without it installs no page, and
# enable --web says so.
set(APPGEN_WEB_PAGE_BUILT "" CACHE FILEPATH "The web edition's page (make web's appgen.html) to install")
if(APPGEN_WEB_PAGE_BUILT)
  install(FILES ${APPGEN_WEB_PAGE_BUILT} DESTINATION ${CMAKE_INSTALL_DATADIR}/appgen/web RENAME appgen.html)
endif()

# The manual pages and the changelog are installed compressed (gzip -n: no
# name or time stamp inside, so the same sources give the same bytes).
set(APPGEN_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(APPGEN_COMPRESSED_DOCS)
foreach(source ${CMAKE_SOURCE_DIR}/doc/appgen.1 ${CMAKE_SOURCE_DIR}/doc/appgen-host.8
               ${CMAKE_CURRENT_LIST_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  set(copy ${APPGEN_PACKAGING_DIR}/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${APPGEN_PACKAGING_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND APPGEN_COMPRESSED_DOCS ${copy}.gz)
endforeach()
add_custom_target(appgen_docs ALL DEPENDS ${APPGEN_COMPRESSED_DOCS})

install(FILES ${APPGEN_PACKAGING_DIR}/appgen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${APPGEN_PACKAGING_DIR}/appgen-host.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/copyright
              ${APPGEN_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The notes keep their place beside the README (doc/web.md, doc/menu.png), so
# the README's links and pictures work where it is installed too.
file(GLOB APPGEN_DOC_NOTES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.md ${CMAKE_SOURCE_DIR}/doc/*.png)
install(FILES ${APPGEN_DOC_NOTES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

set(APPGEN_MAINTAINER "halvoren appgen maintainers <appgen@halvoren.invalid>"
    CACHE STRING "The maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME appgen)
set(CPACK_PACKAGE_VENDOR halvoren)
set(CPACK_PACKAGE_CONTACT ${APPGEN_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# appgen-host serves the form through OpenSSH's server and nginx; installing
# appgen alone (to fill in the form) should not bring in and start an sshd or
# a web server. Its telnet entrance runs under systemd or, without it,
# openbsd-inetd.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-server, sudo, nginx, fcgiwrap, openbsd-inetd | inetutils-inetd")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "halvoren application generator, a full-screen form")
set(CPACK_PACKAGE_DESCRIPTION
    "The application form of halvoren, a music production group, made in 1996
for DOS and brought to today's terminals. An applicant picks a role
(musician, artist, coder or other) and fills in three full-screen forms;
the answers are written as an ANSI art file, xx-halv.app, in the current
directory. Every text, colour, key and byte of the file is as it was on
an 80x25 VGA text screen. appgen-host (off until enabled) serves the form
to the public as ssh apply@HOST, and the web edition's page through nginx
with a receiver for the finished applications, and collects them in an inbox.")
include(CPack)
