# The installed game and its Debian package.
#
# Included at the end of the top-level CMakeLists.txt, once every program is
# defined. `cmake --install build --prefix <dir>` lays out the Debian game
# layout under <dir>; `cpack -G DEB` in the build folder (or scripts/package)
# makes the .deb, with the prefix /usr:
#
#   games/tarnwick                 the launcher (prepares the player's folder)
#   lib/games/tarnwick/tarnwick    the game program
#   share/games/tarnwick/          data/, tk-audio/ and manual/
#   share/applications/, share/metainfo/, share/icons/hicolor/, share/man/man6/
#   share/doc/tarnwick/            copyright and changelog.gz
#
# A further program joins the package with one install() rule into
# TARNWICK_INSTALL_GAMESDIR and its manual page in res/man/ (the ranking
# server is picked up below as soon as its target exists).

if(NOT TARGET tarnwick)
  return()  # no windows, nothing to install
endif()

# TARNWICK_INSTALL_GAMESDIR, _LIBDIR, _DATADIR and _DOCDIR come from the
# top-level CMakeLists.txt (the game finds its translations through them).
set(TARNWICK_APPSTREAM_ID "example.tarnwick.Tarnwick")

# The homepage, with a trailing slash, from whichever setting the build has.
if(DEFINED TARNWICK_SERVER_URL_BASE)
  set(TARNWICK_PACKAGE_HOMEPAGE "${TARNWICK_SERVER_URL_BASE}/")
elseif(DEFINED TARNWICK_HOMEPAGE_URL)
  string(REGEX REPLACE "/+$" "" TARNWICK_PACKAGE_HOMEPAGE "${TARNWICK_HOMEPAGE_URL}")
  string(APPEND TARNWICK_PACKAGE_HOMEPAGE "/")
else()
  message(FATAL_ERROR "Packaging: no homepage address is set")
endif()

set(_pkg_out "${CMAKE_BINARY_DIR}/package-files")
file(MAKE_DIRECTORY "${_pkg_out}")

# Quotes a value for sh.
function(_tarnwick_sh_quote out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()

# --- The launchers, both made from res/desktop/tarnwick-launch.in --------
# Installed: paths relative to the launcher's own place, so any prefix works.
file(RELATIVE_PATH _to_game "/p/${TARNWICK_INSTALL_GAMESDIR}" "/p/${TARNWICK_INSTALL_LIBDIR}/tarnwick")
file(RELATIVE_PATH _to_shipped "/p/${TARNWICK_INSTALL_GAMESDIR}" "/p/${TARNWICK_INSTALL_DATADIR}")
set(TARNWICK_LAUNCH_GAME "\"$here/${_to_game}\"")
set(TARNWICK_LAUNCH_SHIPPED "\"$here/${_to_shipped}\"")
configure_file(${PROJECT_SOURCE_DIR}/res/desktop/tarnwick-launch.in ${_pkg_out}/tarnwick @ONLY)
# build/tarnwick-play, which scripts/play runs: the built program and the
# source tree's folders.
_tarnwick_sh_quote(TARNWICK_LAUNCH_GAME "$<TARGET_FILE:tarnwick>")
_tarnwick_sh_quote(TARNWICK_LAUNCH_SHIPPED "${PROJECT_SOURCE_DIR}")
configure_file(${PROJECT_SOURCE_DIR}/res/desktop/tarnwick-launch.in ${_pkg_out}/tarnwick-play.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tarnwick-play INPUT ${_pkg_out}/tarnwick-play.in
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# --- Files the build makes -------------------------------------------------
configure_file(${PROJECT_SOURCE_DIR}/res/desktop/tarnwick.metainfo.xml.in
               ${_pkg_out}/${TARNWICK_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${_pkg_out}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${_pkg_out}/changelog @ONLY)

# Debian wants the manual pages and the changelog compressed, without a time
# stamp so that a rebuild gives the same bytes. Every page in res/man/ is
# installed in the section its name ends with (tarnwick.6 in man6).
set(_generated)
file(GLOB _man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/res/man/*.[1-9])
set(_gz_pairs "${_pkg_out}/changelog|${_pkg_out}/changelog.gz")
foreach(_page IN LISTS _man_pages)
  get_filename_component(_name ${_page} NAME)
  list(APPEND _gz_pairs "${_page}|${_pkg_out}/man/${_name}.gz")
endforeach()
foreach(_pair IN LISTS _gz_pairs)
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND sh -c "mkdir -p \"$(dirname \"$2\")\" && gzip -9 -n -c \"$1\" > \"$2\"" gzip ${_in} ${_gz}
    DEPENDS ${_in} VERBATIM)
  list(APPEND _generated ${_gz})
endforeach()

# PNG icons, drawn from the SVG icon at build time.
set(TARNWICK_ICON_SIZES 16 24 32 48 64 128 256)
set(_icon_svg ${PROJECT_SOURCE_DIR}/res/art/128.svg)
find_program(TARNWICK_RSVG_CONVERT rsvg-convert)
if(NOT TARNWICK_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) is needed for the icons: run scripts/setup")
endif()
foreach(_size IN LISTS TARNWICK_ICON_SIZES)
  set(_png ${_pkg_out}/icons/${_size}x${_size}/tarnwick.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_out}/icons/${_size}x${_size}
    COMMAND ${TARNWICK_RSVG_CONVERT} --width=${_size} --height=${_size} --format=png
            --output=${_png} ${_icon_svg}
    DEPENDS ${_icon_svg} VERBATIM)
  list(APPEND _generated ${_png})
endforeach()
add_custom_target(tarnwick_package_files ALL DEPENDS ${_generated})

# --- Install rules ---------------------------------------------------------
install(TARGETS tarnwick RUNTIME DESTINATION ${TARNWICK_INSTALL_LIBDIR})
# The network module is loaded from beside the game's program.
install(TARGETS tarnwick_curl LIBRARY DESTINATION ${TARNWICK_INSTALL_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(TARGET tarnwick-server)
  install(TARGETS tarnwick-server RUNTIME DESTINATION ${TARNWICK_INSTALL_GAMESDIR})
endif()
install(PROGRAMS ${_pkg_out}/tarnwick DESTINATION ${TARNWICK_INSTALL_GAMESDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data ${PROJECT_SOURCE_DIR}/tk-audio ${PROJECT_SOURCE_DIR}/manual
        DESTINATION ${TARNWICK_INSTALL_DATADIR})
# The translations (share/games/tarnwick/translations/tarnwick_<language>.qm).
install(FILES ${TARNWICK_QM_FILES} DESTINATION ${TARNWICK_INSTALL_DATADIR}/translations)
install(FILES ${PROJECT_SOURCE_DIR}/res/desktop/tarnwick.desktop DESTINATION share/applications)
install(FILES ${_pkg_out}/${TARNWICK_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_icon_svg} DESTINATION share/icons/hicolor/scalable/apps RENAME tarnwick.svg)
foreach(_size IN LISTS TARNWICK_ICON_SIZES)
  install(FILES ${_pkg_out}/icons/${_size}x${_size}/tarnwick.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
endforeach()
foreach(_page IN LISTS _man_pages)
  get_filename_component(_name ${_page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" _section ${_name})
  install(FILES ${_pkg_out}/man/${_name}.gz DESTINATION share/man/man${_section})
endforeach()
install(FILES ${_pkg_out}/copyright ${_pkg_out}/changelog.gz DESTINATION ${TARNWICK_INSTALL_DOCDIR})

# --- The Debian package ----------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tarnwick")
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time trading game in a harbour city at night")
# The DEB generator installs under /usr.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tarnwick developers <${TARNWICK_SUPPORT_ADDRESS}>")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARNWICK_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by the programs' libraries, plus what the game loads at run time
# without linking it: Qt's SVG image plugin draws the artwork (the network
# module, which brings libcurl, is scanned like the programs).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# The manual and the web links open through xdg-open; the windows are drawn
# in DejaVu Sans.
# qt6-translations-l10n: the message boxes' standard buttons in the player's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tarnwick is a single-player trading game that runs in real time. You
start with $1000 in cash, $1000 in the bank and $800 of debt, buy goods
cheaply in one quarter of the city and sell them dearer in another while
prices drift every ten seconds, keep money in a bank that pays and charges
interest by the second, survive thugs, junkies and police on the way, and
save your game as a named profile. One game day is one real hour of play.
.
The package holds the game, its soundtrack and the player's manual.")
# `cpack --config CPackSourceConfig.cmake` packs the sources, without the
# build folders and the repository's history.
set(CPACK_SOURCE_GENERATOR "TXZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/out/")
include(CPack)

if(TARNWICK_BUILD_TESTS AND NOT TARNWICK_FUZZ)
  set(TARNWICK_INSTALLED_LAUNCHER ${_pkg_out}/tarnwick)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
