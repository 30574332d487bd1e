# Puts one of the program's window bitmaps (SRC) into the program's
# "System/" folder as DST: cmake -DSRC=<file> -DDST=<file> -P InstallSystemFile.cmake
#
# The options dialog switches the splash off by renaming its bitmap to
# "_" + name; a bitmap switched off that way stays off and is only brought
# up to date under its "_" name. Written under another name and renamed
# in.
if(NOT SRC OR NOT DST)
  message(FATAL_ERROR "InstallSystemFile.cmake needs -DSRC=<file> and -DDST=<file>")
endif()
get_filename_component(dir "${DST}" DIRECTORY)
get_filename_component(name "${DST}" NAME)
file(MAKE_DIRECTORY "${dir}")
set(target "${DST}")
if(NOT EXISTS "${DST}" AND EXISTS "${dir}/_${name}")
  set(target "${dir}/_${name}")
endif()
if(EXISTS "${target}")
  file(SHA256 "${SRC}" shipped)
  file(SHA256 "${target}" present)
  if(shipped STREQUAL present)
    return()
  endif()
endif()
file(COPY_FILE "${SRC}" "${target}.part")
file(RENAME "${target}.part" "${target}")
