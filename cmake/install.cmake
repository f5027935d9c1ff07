# Installs the package the way Debian lays programs out: the three programs
# in bin/, their manual pages, the scene-language reference under
# share/doc/lumra/ and the example scenes under share/lumra/examples/.
# `cpack -G DEB` packs the same tree with the libraries it links as Depends.
include(GNUInstallDirs)

install(TARGETS lumra 3ds2lms gl3ds2lms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages are roff already; they ship compressed with gzip -n (no name or
# time stamp inside), as Debian's manual pages do.
find_program(LUMRA_GZIP gzip REQUIRED)
set(LUMRA_MAN_PAGES lumra.1 3ds2lms.1 gl3ds2lms.1 lumra-scene.5)
set(compressed_pages)
foreach(page IN LISTS LUMRA_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(copy ${PROJECT_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${LUMRA_GZIP} -9nf ${copy}
                     DEPENDS ${source} VERBATIM)
  list(APPEND compressed_pages ${copy}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(lumra_man_pages ALL DEPENDS ${compressed_pages})

install(FILES ${PROJECT_SOURCE_DIR}/docs/scene-language.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lumra/examples)

# `make uninstall` removes what the last `make install` wrote.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
                          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
                  VERBATIM)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumra)
# Sorts before a final 0.1 (the programs call themselves v0.1 beta 14).
set(CPACK_PACKAGE_VERSION 0.1~beta14)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "The lumra developers <bugs@lumra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ray tracer with a 3D model converter and previewer")
# Lines of the long description stay under 80 columns in the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "lumra renders scenes written in a small text language (spheres, planes,\n"
       "cones, cylinders, discs, rings, polygons and triangles; reflection,\n"
       "refraction, soft shadows, haze, depth of field and anti-aliasing) into\n"
       "BMP, TGA, PPM, PNG, JPEG or TIFF files or a window. 3ds2lms converts a\n"
       "model (3DS, or OBJ, PLY, STL, glTF, COLLADA, FBX or OFF through the\n"
       "assimp library) into scene files, and gl3ds2lms previews a model in an\n"
       "OpenGL window and exports the view.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps names the Debian packages of the libraries the programs link
# (libassimp5 among them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lumra loads SDL (2.0.5 or later) only when it opens a window, out of sight of
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.5)")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

if(LUMRA_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
