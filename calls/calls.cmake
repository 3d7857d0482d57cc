# SPDX-License-Identifier: MIT
# The calls view (calls.cpp says how it works): a target that links the program's sources
# gets the forwarding callbacks, and the linker routes the registrations through them: the five
# the program makes, and the two for motion that a learner may add.
function(glut_events_show_calls target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/calls.cpp)
  foreach(registration glutDisplayFunc glutReshapeFunc glutMouseFunc glutKeyboardFunc
          glutSpecialFunc glutMotionFunc glutPassiveMotionFunc)
    target_link_options(${target} PRIVATE "LINKER:--wrap=${registration}")
  endforeach()
endfunction()
