# The Debian package, made with CPack's DEB generator from this build folder:
#
#   cpack --config <build>/CPackConfig.cmake     (packaging/build-deb.sh does it all)
#
# Its files are the install component "deb", which a plain `cmake --install`
# (run.sh's install into a program folder) leaves out:
#
#   /usr/lib/orvinta/            the program folder: orvinta, orvinta-mkdata,
#                                setupnotice, the language files, Help/ and
#                                Installation.txt (no Data/: the collection is
#                                the user's, in $XDG_DATA_HOME/Orvinta)
#   /usr/bin/orvinta, /usr/bin/orvinta-mkdata    links into the program folder
#   /usr/share/applications/orvinta.desktop, the icon in hicolor/NxN/apps,
#   /usr/share/metainfo/dk.morvane.orvinta.metainfo.xml, the manual pages, and
#   /usr/share/doc/orvinta/{copyright,changelog.gz}
#
# The version is the project's. Dependencies on shared libraries are computed
# from the programs by dpkg-shlibdeps; the plug-ins and fonts that are loaded
# at run time are named here.

set(orv_deb_component deb)
set(orv_deb_program_dir lib/orvinta)
set(orv_deb_staging "${PROJECT_BINARY_DIR}/packaging")
set(orv_deb_source "${PROJECT_SOURCE_DIR}/packaging")

# The package needs only the three programs, which packaging/build-deb.sh
# builds first; without this CPack's install step would build every tool and
# test of the folder as well.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Folders in the package are 0755 whatever the umask of whoever builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS orvinta orvinta-mkdata setupnotice
  RUNTIME DESTINATION ${orv_deb_program_dir} COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
file(GLOB orv_deb_languages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/lang/*.lng")
install(FILES ${orv_deb_languages} "${PROJECT_SOURCE_DIR}/resources/Installation.txt"
  DESTINATION ${orv_deb_program_dir} COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
# What the menu pictures show is for the check of the pages, not for readers.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/Help"
  DESTINATION ${orv_deb_program_dir} COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL
  PATTERN menus.txt EXCLUDE)

# The programs on the PATH: relative links, so the package can be unpacked
# anywhere and still hold together. The program finds its folder through the
# link (/proc/self/exe).
foreach(program orvinta orvinta-mkdata)
  file(MAKE_DIRECTORY "${orv_deb_staging}/bin")
  file(CREATE_LINK "../${orv_deb_program_dir}/${program}" "${orv_deb_staging}/bin/${program}" SYMBOLIC)
  install(FILES "${orv_deb_staging}/bin/${program}"
    DESTINATION bin COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
endforeach()

# The menu entry, the software centre's description, the program icon.
install(FILES "${orv_deb_source}/orvinta.desktop"
  DESTINATION share/applications COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
install(FILES "${orv_deb_source}/dk.morvane.orvinta.metainfo.xml"
  DESTINATION share/metainfo COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
foreach(size 16 32 48 256)
  install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/coins-${size}.png"
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvinta.png
    COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
endforeach()

# The manual pages and the changelog, compressed as Debian wants them (gzip
# -9 without name or time stamp), when the package is put together.
# The changelog's date is the configure's (or SOURCE_DATE_EPOCH's).
string(TIMESTAMP orv_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ORV_DEB_MAINTAINER "Morvane Software <orvinta@morvane.invalid>")
configure_file("${orv_deb_source}/changelog.in" "${orv_deb_staging}/changelog" @ONLY)
foreach(page orvinta.1 orvinta-mkdata.1 changelog)
  if(page STREQUAL "changelog")
    set(from "${orv_deb_staging}/changelog")
  else()
    set(from "${orv_deb_source}/${page}")
  endif()
  install(CODE "execute_process(COMMAND gzip -9 -n -c \"${from}\"
                  OUTPUT_FILE \"${orv_deb_staging}/${page}.gz\" RESULT_VARIABLE status)
                if(NOT status EQUAL 0)
                  message(FATAL_ERROR \"gzip of ${from} failed: \${status}\")
                endif()"
    COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
endforeach()
install(FILES "${orv_deb_staging}/orvinta.1.gz" "${orv_deb_staging}/orvinta-mkdata.1.gz"
  DESTINATION share/man/man1 COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)
install(FILES "${orv_deb_source}/copyright" "${orv_deb_staging}/changelog.gz"
  DESTINATION share/doc/orvinta COMPONENT ${orv_deb_component} EXCLUDE_FROM_ALL)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvinta)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Morvane Software")
set(CPACK_PACKAGE_CONTACT "${ORV_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a private coin collection")
set(CPACK_PACKAGE_DESCRIPTION "\
Orvinta keeps a coin collection: the countries with their coin units and
notes, and under each country the coins held - year, regent, alloy,
jubilee coin, how many, face value, grade, remarks and a picture of each
side - with a sorted and filterable overview, statistics, a printed list,
and import from CSV files and OpenNumismat collections.

The collection is kept in SQLite files in the user's own data folder.
The window speaks Danish, English, German, Norwegian and Swedish.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # orvinta_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the WebP and other
# picture readers, and the metric twins of the window's fonts. Qt's Danish
# dialog texts and the desktop's opener of help pages are welcome.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only the component above, into the package's /usr.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${orv_deb_component};/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}")
include(CPack)
