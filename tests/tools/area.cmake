# The companion programs run as processes from copies in temporary folders
# (a distribution folder, an information folder), the archive writer, and
# the copy that setuprun makes of gzip.dll killed mid-way with the kill
# points of tests/Common.
if(TARGET launch_program AND TARGET setuprun AND TARGET treeprune AND TARGET gzlwrite)
  corvane_test_area(test_tools tools corvane_gzip
    EXTRA_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../Common/KillPoints.cpp)
  if(TARGET test_tools)
    add_dependencies(test_tools launch_program setuprun treeprune gzlwrite gzip)
    target_include_directories(test_tools PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../Common
      ${CMAKE_CURRENT_LIST_DIR}/../platform/gzip)
    target_compile_definitions(test_tools PRIVATE
      CORVANE_LAUNCH_EXE="$<TARGET_FILE:launch_program>"
      CORVANE_SETUPRUN_EXE="$<TARGET_FILE:setuprun>"
      CORVANE_UNWINDER_EXE="$<TARGET_FILE:treeprune>"
      CORVANE_GZLWRITE_EXE="$<TARGET_FILE:gzlwrite>"
      CORVANE_GZIP_DIR="$<TARGET_FILE_DIR:gzip>")
  endif()
endif()

# The installer's tests hold the build's remover as Setup holds it (the
# resource "IDR_UNINST_EXE"), and compare what they write with it.
if(TARGET test_setup AND TARGET corvane_remover_resource)
  target_sources(test_setup PRIVATE $<TARGET_OBJECTS:corvane_remover_resource>)
  add_dependencies(test_setup treeprune)
  target_compile_definitions(test_setup PRIVATE CORVANE_UNWINDER_EXE="$<TARGET_FILE:treeprune>")
endif()

# The install engine writes the installed launcher from Setup's resource
# "IDR_LAUNCHSETUP_EXE" and packs Setup with the build's gzip.dll.
if(TARGET test_setup AND TARGET corvane_launcher_resource AND TARGET gzip)
  target_sources(test_setup PRIVATE $<TARGET_OBJECTS:corvane_launcher_resource>)
  target_link_libraries(test_setup PRIVATE corvane_gzip)
  add_dependencies(test_setup gzip setuprun)
  target_compile_definitions(test_setup PRIVATE CORVANE_INSTALL_GZIP_DIR="$<TARGET_FILE_DIR:gzip>")
endif()
