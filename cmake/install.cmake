# Tonvex installed as a desktop program: the two programs, the show's data, a menu entry with its icons,
# man pages and documents. `make install`, `make uninstall` and the Debian package (`make deb`) all use
# these rules. The programs find the installed data by the folder compiled into them (TONVEX_DATA_DIR).
# Man pages with the version and the data folder filled in, compressed as Debian installs them (-n: no
# name or time stamp in the file, so the package is the same on every build).
set(man_out ${CMAKE_BINARY_DIR}/man)
set(man_pages)
foreach(page tonvex tonvex-capture)
  set(VERSION ${PROJECT_VERSION})
  set(DATADIR ${TONVEX_DATA_DIR})
  configure_file(${PROJECT_SOURCE_DIR}/dist/${page}.6 ${man_out}/${page}.6 @ONLY)
  add_custom_command(OUTPUT ${man_out}/${page}.6.gz
    COMMAND gzip -9 -n -c ${man_out}/${page}.6 > ${man_out}/${page}.6.gz
    DEPENDS ${man_out}/${page}.6 VERBATIM)
  list(APPEND man_pages ${man_out}/${page}.6.gz)
endforeach()

set(icon_out ${CMAKE_BINARY_DIR}/icons)
set(icon_sizes 48x48 128x128 256x256)
set(icon_files ${icon_out}/scalable/tonvex.svg)
foreach(size ${icon_sizes})
  list(APPEND icon_files ${icon_out}/${size}/tonvex.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND tonvex-icon ${icon_out}
  DEPENDS tonvex-icon COMMENT "Drawing the icons" VERBATIM)

# The software centres' entry (AppStream), with its screenshot made by the recorder from the show's data:
# the tunnel, halfway through its scene, at the video's size.
set(appstream_id org.tonvex.tonvex)
set(screenshot ${CMAKE_BINARY_DIR}/screenshots/tunnel.png)
add_custom_command(OUTPUT ${screenshot}
  COMMAND sh -c "\"$1\" --data \"$2\" --png \"$3\" --frames 3500 --scale 1280x960 --esc-at 51s --no-progress >/dev/null"
          sh $<TARGET_FILE:tonvex-capture> ${show_data} ${CMAKE_BINARY_DIR}/screenshots
  COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_BINARY_DIR}/screenshots/frame-003500.png ${screenshot}
  DEPENDS tonvex-capture ${show_data}/tonvex.xm COMMENT "Recording the screenshot" VERBATIM)

# The changelog, compressed as Debian keeps it.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/dist/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(desktop-files ALL DEPENDS ${man_pages} ${icon_files} ${screenshot} ${CMAKE_BINARY_DIR}/changelog.gz)

install(TARGETS tonvex tonvex-capture RUNTIME DESTINATION ${TONVEX_BIN_DIR})
install(FILES ${show_data}/tonvex.xm ${show_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/games/tonvex)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tonvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tonvex.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${appstream_id}.metainfo.xml)
foreach(size ${icon_sizes})
  install(FILES ${icon_out}/${size}/tonvex.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${icon_out}/scalable/tonvex.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/changelog.gz ${screenshot}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian keeps a package's licence as share/doc/<package>/copyright (and no second copy of it).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The Debian package: its run-time dependencies are read off the programs by dpkg-shlibdeps, so they are
# the libraries the programs really load (libSDL2, libxmp, ncurses, libpng), at their installed versions.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tonvex developers")
set(CPACK_PACKAGE_CONTACT "The Tonvex developers <tonvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-creation of a 1996 real-time demo, with its tracker tune")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tonvex plays a 1996 MS-DOS real-time demo: seven effect scenes
 paced by the synchronisation marks of an XM tracker tune, on a small emulated
 PC, in an SDL2 window with sound. tonvex-capture records the show to video
 and sound files, frame-exact.")
# The programs are in /usr/games, where the games section's go (see TONVEX_BIN_DIR).
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
