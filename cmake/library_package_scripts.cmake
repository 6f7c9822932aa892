# Run by CPack once it made the packages. Its Debian generator gives a shared
# library's package maintainer scripts that call ldconfig; Debian runs
# ldconfig from a trigger instead (the package's "triggers" file), so the
# library's package is made again without them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "/libpolymill[0-9]+_[^/]*\\.deb$")
    continue()
  endif()
  set(tree ${package}.contents)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
