# Puts the files of the default data folder (SRC) into the program's data
# folder (DST): cmake -DSRC=<folder> -DDST=<folder> -P InstallDefaultData.cmake
#
# The program keeps the user's folders, groups, accounts and mails in that
# folder, so a data file that is already there is never replaced, whatever
# it holds. Only the defaults ("*.def": Envi.def, Tags.def), which the
# program reads and never writes (the user's values go to the ".set"
# files), are brought up to date when they differ. Each file is copied
# under a temporary name and renamed in, so an interrupted build never
# leaves a half-written file.
if(NOT SRC OR NOT DST)
  message(FATAL_ERROR "InstallDefaultData.cmake needs -DSRC=<folder> and -DDST=<folder>")
endif()
file(GLOB names LIST_DIRECTORIES false RELATIVE "${SRC}" "${SRC}/*")
file(MAKE_DIRECTORY "${DST}")
foreach(name IN LISTS names)
  if(name MATCHES "^\\.")
    continue()
  endif()
  set(target "${DST}/${name}")
  if(EXISTS "${target}" OR IS_SYMLINK "${target}")
    if(NOT name MATCHES "\\.def$" OR IS_SYMLINK "${target}" OR IS_DIRECTORY "${target}")
      continue()
    endif()
    file(SHA256 "${SRC}/${name}" shipped)
    file(SHA256 "${target}" present)
    if(shipped STREQUAL present)
      continue()
    endif()
    file(COPY_FILE "${SRC}/${name}" "${target}.part")
    file(RENAME "${target}.part" "${target}")
  else()
    file(COPY_FILE "${SRC}/${name}" "${target}.part")
    # NO_REPLACE may leave the temporary name linked beside the new file,
    # and a file that turned up meanwhile stays: either way it goes.
    file(RENAME "${target}.part" "${target}" NO_REPLACE RESULT ignored)
    file(REMOVE "${target}.part")
  endif()
endforeach()
