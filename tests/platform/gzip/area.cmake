# gzip.dll loaded as its callers load it (TGZipLibrary, by file name from
# its build folder), and killed mid-way with the kill points of tests/Common.
if(TARGET gzip AND TARGET corvane_gzip)
  corvane_test_area(test_gzip platform/gzip corvane_gzip
    EXTRA_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../../Common/KillPoints.cpp)
  if(TARGET test_gzip)
    add_dependencies(test_gzip gzip tallyrec)
    target_include_directories(test_gzip PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../Common)
    target_compile_definitions(test_gzip PRIVATE
      CORVANE_GZIP_DIR="$<TARGET_FILE_DIR:gzip>"
      CORVANE_TALLYREC_DIR="$<TARGET_FILE_DIR:tallyrec>")
    # The unpacking as a process of its own, killed in the middle of an
    # entry by the tests.
    add_executable(unpack_driver ${CMAKE_CURRENT_LIST_DIR}/unpack_driver.cpp)
    target_link_libraries(unpack_driver PRIVATE corvane_gzip)
    target_compile_definitions(unpack_driver PRIVATE CORVANE_GZIP_DIR="$<TARGET_FILE_DIR:gzip>")
    add_dependencies(test_gzip unpack_driver)
    target_compile_definitions(test_gzip PRIVATE CORVANE_UNPACK_DRIVER="$<TARGET_FILE:unpack_driver>")
  endif()
endif()
