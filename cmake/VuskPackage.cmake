# The Debian package, built by CPack (tools/package): dependencies from dpkg-shlibdeps, the fonts
# the layout names, section games, and Debian's own copyright and changelog files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vusk)
set(CPACK_PACKAGE_VENDOR "The Vusk developers")
set(CPACK_PACKAGE_CONTACT "The Vusk developers <vusk@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle of white and black sheep swapping sides on a bridge")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${PROJECT_SOURCE_DIR}/packaging/description.txt")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Liberation Sans stands in for the layout's sans faces with the same metrics, so the labels wrap as
# designed; Comfortaa for its informal face, where DejaVu Sans (always there with fontconfig) will do.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comfortaa")

# Read by the script that adds the copyright and changelog files to the staged package.
set(CPACK_VUSK_LICENSE_FILE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_VUSK_RELEASE_DATE "${VUSK_RELEASE_DATE}")
set(CPACK_VUSK_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/VuskDebianDocs.cmake")

include(CPack)
