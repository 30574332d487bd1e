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
    # The distribution is made once for a test run, by the test
    # SetupDistribution, and only read by the tests that install from it
    # (each copies it). A post-discovery script names them as requiring it.
    set(CORVANE_SHARED_DIST "${CMAKE_BINARY_DIR}/tests/setup-dist")
    target_compile_definitions(test_setup PRIVATE CORVANE_SHARED_DIST="${CORVANE_SHARED_DIST}")
    add_test(NAME SetupDistribution
      COMMAND ${CMAKE_COMMAND} -E env BUILD_DIR=${CMAKE_BINARY_DIR}
        bash ${CMAKE_SOURCE_DIR}/scripts/make-dist.sh ${CORVANE_SHARED_DIST})
    set_tests_properties(SetupDistribution PROPERTIES FIXTURES_SETUP SetupDist)
    set(uses_dist "${CMAKE_CURRENT_BINARY_DIR}/test_setup_uses_dist.cmake")
    file(WRITE "${uses_dist}" [=[
foreach(t IN LISTS test_setup_TESTS)
  if(t MATCHES "^(ProductLockTest[.]|RoundTrip[.]|SetupStartDist[.]DistributionInstallsFromItsOwnFolder$)")
    set_tests_properties("${t}" PROPERTIES FIXTURES_REQUIRED SetupDist)
  endif()
endforeach()
]=])
    # After the include file of the discovered tests (appended above).
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${uses_dist}")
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
