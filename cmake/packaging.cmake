# SPDX-License-Identifier: MIT
# `cpack -G DEB` in a build directory makes a .deb of what `cmake --install` installs, with
# its library dependencies computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME glut-events)
set(CPACK_PACKAGE_VENDOR "glut-events developers")
set(CPACK_PACKAGE_CONTACT "glut-events developers <glut-events@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY glut-events)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xvfb)
set(CPACK_STRIP_FILES ON)
include(CPack)
