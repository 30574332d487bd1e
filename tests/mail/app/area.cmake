# The mail program: its start-up units in-process (real files, the
# registry store relocated, widgets offscreen), the program "Corvane"
# itself as separate processes on a copy of its program folder, and the
# whole road through its windows to a real SMTP server.
if(TARGET corvane_mail_app)
  corvane_test_area(test_mail_app mail/app corvane_mail_app
    EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/UiSupport.cpp ${CMAKE_CURRENT_SOURCE_DIR}/net/NetServers.cpp)
  if(TARGET test_mail_app)
    target_include_directories(test_mail_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/ui ${CMAKE_CURRENT_SOURCE_DIR}/net)
    add_dependencies(test_mail_app corvane_program)
    target_compile_definitions(test_mail_app PRIVATE
      CORVANE_PROGRAM_DIR="${CORVANE_PROGRAM_DIR}" CORVANE_PROGRAM="$<TARGET_FILE:corvane_program>")
  endif()
endif()
