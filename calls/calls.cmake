# SPDX-License-Identifier: MIT
# The calls view (calls.cpp says how it works): a target that links the program's sources
# gets the forwarding callbacks, and the linker routes the registrations through them: the five
# the program makes, and those a learner may add. Natively also the ones that the replay tool's
# channel takes (key releases, the wheel, idle), which the page's GLUT does without.
function(glut_events_show_calls target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/calls.cpp)
  set(registrations glutDisplayFunc glutReshapeFunc glutMouseFunc glutKeyboardFunc
    glutSpecialFunc glutMotionFunc glutPassiveMotionFunc)
  if(NOT EMSCRIPTEN)
    list(APPEND registrations glutKeyboardUpFunc glutSpecialUpFunc glutMouseWheelFunc
      glutIdleFunc)
  endif()
  foreach(registration ${registrations})
    target_link_options(${target} PRIVATE "LINKER:--wrap=${registration}")
  endforeach()
endfunction()
