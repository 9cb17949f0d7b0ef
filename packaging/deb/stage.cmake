# Run by cpack after it has staged the files (CPACK_PRE_BUILD_SCRIPTS), on every ELF file of the
# package: the last of Debian's stripping, and the package's Depends.
#
# CPack's strip leaves the compiler's .comment and the .note section, which dh_strip removes.
#
# CPack's own dpkg-shlibdeps run is off because it comes with an ldconfig call in postinst and
# postrm for any shared object under a folder of /usr/lib, which the application module in its
# private /usr/lib/kestrelpad does not need. So the same dpkg-shlibdeps run is made here, and then
# the packages that need a newer version than their libraries' symbols show
# (CPACK_KESTREL_MINIMUM_VERSIONS, "name (>= version)" entries) take that version, or are added
# when no library of theirs is linked.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${stage}/*")
set(elf_files)
foreach(f IN LISTS staged)
  if(NOT IS_SYMLINK "${f}")
    file(READ "${f}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf_files "${f}")
    endif()
  endif()
endforeach()
if(NOT elf_files)
  message(FATAL_ERROR "stage.cmake: no ELF file in ${stage}")
endif()

execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${elf_files}
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "stage.cmake: strip failed (${result}):\n${errors}")
endif()

# dpkg-shlibdeps wants a debian/control where it runs; an empty one will do, outside the stage.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE "${work}")
if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "stage.cmake: dpkg-shlibdeps failed (${result}):\n${errors}")
endif()
set(depends "${CMAKE_MATCH_1}")

foreach(minimum IN LISTS CPACK_KESTREL_MINIMUM_VERSIONS)
  if(NOT minimum MATCHES "^([a-z0-9.+-]+) \\(>= [^)]+\\)$")
    message(FATAL_ERROR "stage.cmake: \"${minimum}\" is not \"name (>= version)\"")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "([.+])" "\\\\\\1" name_pattern "${name}")
  set(entry_pattern "(^|, )${name_pattern}( \\([^)]*\\))?(,|$)")
  if(depends MATCHES "${entry_pattern}")
    string(REGEX REPLACE "${entry_pattern}" "\\1${minimum}\\3" depends "${depends}")
  else()
    string(APPEND depends ", ${minimum}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
message(STATUS "Depends: ${depends}")
