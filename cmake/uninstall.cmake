# Removes every file listed in an install manifest, then the folders of the
# package that are left empty (share/lumra/examples, share/lumra,
# share/doc/lumra, lib/lumra); shared folders such as bin/ or share/man/man1/
# stay.
# Usage: [DESTDIR=root] cmake -DMANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake
# The manifest lists the paths without DESTDIR, as `cmake --install` writes it.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (run make install first)")
endif()
file(STRINGS "${MANIFEST}" listed)
set(folders)
foreach(file IN LISTS listed)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)
# Deepest first, so that share/lumra/examples goes before share/lumra.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  while(folder MATCHES "/lumra(/examples)?$" AND IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing ${folder}/")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
