# Install rules and the Debian package. `cmake --install` puts the game in PREFIX/bin and its data
# in PREFIX/share/kestrune; the .deb (scripts/package) puts the game in /usr/games as Debian games
# do. The game finds its data relative to its own binary, so both layouts work unmoved.
include(GNUInstallDirs)
# A developer build that leaves the game out (KESTRUNE_EXCLUDE_DIRS) has nothing to install.
if(NOT TARGET kestrune)
  return()
endif()

set(KESTRUNE_ICON_SIZES 64 128 256 512)
set(KESTRUNE_APP_ID net.varnel.Kestrune)
set(dist ${PROJECT_BINARY_DIR}/dist)
add_subdirectory(${PROJECT_SOURCE_DIR}/tools/packaging ${PROJECT_BINARY_DIR}/tools/packaging)
configure_file(${PROJECT_SOURCE_DIR}/dist/${KESTRUNE_APP_ID}.metainfo.xml ${dist}/${KESTRUNE_APP_ID}.metainfo.xml @ONLY)

# The binary: component "bin" for a plain install, "games" (left out of a plain install) for the .deb.
install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT bin)
install(TARGETS kestrune RUNTIME DESTINATION games COMPONENT games EXCLUDE_FROM_ALL)

# Everything else, the same in both.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune COMPONENT data)
install(FILES ${PROJECT_SOURCE_DIR}/dist/kestrune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT data)
install(FILES ${dist}/${KESTRUNE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT data)
foreach(size IN LISTS KESTRUNE_ICON_SIZES)
  install(FILES ${dist}/icons/${size}x${size}/kestrune.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT data)
endforeach()
install(FILES ${dist}/kestrune.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)

set(KESTRUNE_PACKAGE_MAINTAINER "Kestrune developers <packages@kestrune.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR Varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "steer a ball through an endless bending tunnel")
set(CPACK_PACKAGE_DESCRIPTION "An endless runner: steer a ball around the wall of a tunnel that bends up, down and
sideways. The speed rises at every section break and touching an obstacle ends the run;
the distance travelled is the score and the best one is kept as the record.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};Kestrune;games;/" "${PROJECT_BINARY_DIR};Kestrune;data;/")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRUNE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the font found through fontconfig, the GL and EGL libraries
# that libepoxy opens at run time, and libcurl, which the network thread loads (libcurl.so.4).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, libgl1, libegl1, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
