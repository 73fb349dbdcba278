# The Debian package: `cpack -G DEB` in the build folder (scripts/package-deb.sh) makes
# korvane_<version>_<arch>.deb from the installation rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane developers")
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player skin maker for Unreal Tournament")
set(CPACK_PACKAGE_DESCRIPTION "Korvane makes player skins for Unreal Tournament (1999): a project of skins and
textures per model section, team and face; a paint tool; a live 3D preview of the player model
read from the game's own packages; and a compiler that writes the game's files (a UTX texture
package, an INT file, a UMOD installer) and installs them. It also reads game packages to turn
player meshes into model extensions. korvane-cli does the same work from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_VERSION ${KORVANE_PACKAGE_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# dpkg-shlibdeps sees only what the programs link. The picture and archive libraries are opened
# on first use, and Qt's window-system plugin and Mesa's drivers are loaded by name, so their
# packages are named here: found from the very files the build resolved their names from.
set(runtime_packages qt6-qpa-plugins libgl1-mesa-dri libegl-mesa0)
list(GET JPEG_LIBRARIES 0 jpeg_file)
list(GET PNG_LIBRARIES 0 png_file)
list(GET GIF_LIBRARIES 0 gif_file)
list(GET TIFF_LIBRARIES 0 tiff_file)
find_program(KORVANE_DPKG_QUERY dpkg-query)
foreach(file IN ITEMS ${KORVANE_LIBZIP_FILE} ${jpeg_file} ${png_file} ${gif_file} ${tiff_file})
  if(NOT KORVANE_DPKG_QUERY)
    break()
  endif()
  file(REAL_PATH "${file}" real)
  execute_process(COMMAND ${KORVANE_DPKG_QUERY} -S "${real}" OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT owner MATCHES "^([^:,]+)")
    message(WARNING "No Debian package owns ${real}: the .deb will not depend on it")
    continue()
  endif()
  list(APPEND runtime_packages ${CMAKE_MATCH_1})
endforeach()
list(REMOVE_DUPLICATES runtime_packages)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_packages}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

include(CPack)
