# The installer's units: real files in temporary folders, the registry store
# relocated, widgets offscreen.
if(TARGET corvane_setup)
  corvane_test_area(test_setup setup corvane_setup
    EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/UiSupport.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/Common/KillPoints.cpp)
  if(TARGET test_setup)
    # The round trip kills an unpacking and an install mid-way.
    target_include_directories(test_setup PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui
      ${CMAKE_CURRENT_SOURCE_DIR}/Common)
    # Setup's start-up unpacks with the build's gzip.dll.
    add_dependencies(test_setup gzip)
    target_compile_definitions(test_setup PRIVATE CORVANE_GZIP_DIR="$<TARGET_FILE_DIR:gzip>")
    # The distribution script runs on this build's programs.
    add_dependencies(test_setup setup_program launch_program gzlwrite corvane_program help_viewer)
    target_compile_definitions(test_setup PRIVATE CORVANE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  endif()
endif()
# Setup as processes of their own, driven through their wizards by the
# tests: which of several may change one product.
if(TARGET corvane_setup AND TARGET test_setup)
  add_executable(setup_driver ${CMAKE_CURRENT_LIST_DIR}/setup_driver.cpp
    $<TARGET_OBJECTS:corvane_remover_resource> $<TARGET_OBJECTS:corvane_launcher_resource>)
  target_link_libraries(setup_driver PRIVATE corvane_setup)
  add_dependencies(test_setup setup_driver)
  target_compile_definitions(test_setup PRIVATE CORVANE_SETUP_DRIVER="$<TARGET_FILE:setup_driver>")
endif()
