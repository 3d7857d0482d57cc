# SPDX-License-Identifier: MIT
# The calls view (calls.cpp says how it works): a target that links the program's sources
# gets the forwarding callbacks, and the linker routes the registrations through them: the five
# the program makes, and those a learner may add. The page's compiler renames the same
# registrations at compile time instead (page/compiler/). Natively also the ones that the replay
# tool's channel takes (key releases, the wheel, idle), which the page's GLUT does without.
set(GLUT_EVENTS_SHOWN_REGISTRATIONS glutDisplayFunc glutReshapeFunc glutMouseFunc
  glutKeyboardFunc glutSpecialFunc glutMotionFunc glutPassiveMotionFunc)
set(GLUT_EVENTS_CALLS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/calls.cpp)
function(glut_events_show_calls target)
  target_sources(${target} PRIVATE ${GLUT_EVENTS_CALLS_SOURCE})
  set(registrations ${GLUT_EVENTS_SHOWN_REGISTRATIONS})
  if(NOT EMSCRIPTEN)
    list(APPEND registrations glutKeyboardUpFunc glutSpecialUpFunc glutMouseWheelFunc
      glutIdleFunc)
  endif()
  foreach(registration ${registrations})
    target_link_options(${target} PRIVATE "LINKER:--wrap=${registration}")
  endforeach()
endfunction()
