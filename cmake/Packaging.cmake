# A Debian package of the installed files: `cpack -G DEB` in the build folder.
# The libraries the program links are found by dpkg-shlibdeps; Chromium (run as
# a separate program) and the desktop helpers are named here.
set(CPACK_PACKAGE_NAME "quorl-studio")
set(CPACK_PACKAGE_VENDOR "Vexmoor")
set(CPACK_PACKAGE_CONTACT "Quorl Shell Developers <quorl-shell@quorl.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorl Studio: a desktop HTML authoring studio")
set(CPACK_PACKAGE_DESCRIPTION "The Quorl Studio web application in an embedded Chromium, with local files,\n native dialogs, previews in installed browsers and page thumbnails.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "editors")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "chromium, xdg-utils, libqt6svg6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs")
set(CPACK_STRIP_FILES ON)
include(CPack)
