# Installs the package the way Debian lays programs out: the three programs
# and the two render scripts in bin/, the scripts' helper in lib/lumra/, the
# manual pages, the user README, the scene-language reference, the scaling
# notes, the copyright and the changelog under share/doc/lumra/, and the
# example scenes under share/lumra/examples/. `cpack -G DEB` packs the same
# tree with the libraries it links as Depends.
include(GNUInstallDirs)

install(TARGETS lumra 3ds2lms gl3ds2lms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/lumra-slurm ${PROJECT_SOURCE_DIR}/scripts/lumra-parallel
        DESTINATION ${CMAKE_INSTALL_BINDIR})
# The scripts look for their helper in lib/lumra/ beside their own bin/
# folder: a fixed name, not the multiarch library folder.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/lumra-task DESTINATION lib/lumra)

# The pages and the changelog ship compressed with gzip -n (no name or time
# stamp inside), as Debian's do. The pages are roff already.
find_program(LUMRA_GZIP gzip REQUIRED)
set(compressed_files)
# lumra_install_compressed(source name destination): installs source as
# name.gz in destination.
function(lumra_install_compressed source name destination)
  set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${LUMRA_GZIP} -9nf ${copy}
                     DEPENDS ${source} VERBATIM)
  install(FILES ${copy}.gz DESTINATION ${destination})
  set(compressed_files ${compressed_files} ${copy}.gz PARENT_SCOPE)
endfunction()
set(LUMRA_MAN_PAGES lumra.1 3ds2lms.1 gl3ds2lms.1 lumra-scene.5 lumra-slurm.1 lumra-parallel.1)
foreach(page IN LISTS LUMRA_MAN_PAGES)
  string(REGEX MATCH "[0-9]$" section ${page})
  lumra_install_compressed(${PROJECT_SOURCE_DIR}/docs/man/${page} ${page}
                           ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# A package with a Debian revision is non-native: its changelog is
# changelog.Debian.gz.
lumra_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog changelog.Debian
                         ${CMAKE_INSTALL_DOCDIR})
add_custom_target(lumra_compressed_docs ALL DEPENDS ${compressed_files})

# The README of the source tree speaks of building; installed users get
# their own, which names installed paths only.
install(FILES ${PROJECT_SOURCE_DIR}/docs/README.installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/docs/scene-language.md ${PROJECT_SOURCE_DIR}/docs/scaling.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lumra/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lumra)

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
# (libassimp5 and the fast engine's libembree3-3 among them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lumra loads SDL (2.0.5 or later) only when it opens a window, out of sight of
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.5)")
# What lumra-slurm and lumra-parallel hand the work to, stack and encode with.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client, parallel, netpbm | imagemagick, ffmpeg")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

if(LUMRA_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
