# SPDX-License-Identifier: MIT
# The calls view (calls.cpp says how it works): a target that links the program's sources
# gets the forwarding callbacks, and the linker routes the five registrations through them.
function(glut_events_show_calls target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/calls.cpp)
  foreach(registration glutDisplayFunc glutReshapeFunc glutMouseFunc glutKeyboardFunc
          glutSpecialFunc)
    target_link_options(${target} PRIVATE "LINKER:--wrap=${registration}")
  endforeach()
endfunction()
