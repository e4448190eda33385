# The project's icon (packaging/icon.cpp), drawn by our own graphics kernel: for the window, the
# desktop, the page and the Windows .ico. It links the headless backend only because the program
# code in loftan_core calls a backend.
#
# LOFTAN_ICON_PROGRAM names one already built on this machine (the host preset's, build-host),
# which the package builds take instead of building their own; otherwise a cross build runs its
# own through its emulator.
set(LOFTAN_ICON_PROGRAM "" CACHE FILEPATH "A loftan-icon built for this machine (empty: build one)")
if(NOT LOFTAN_ICON_PROGRAM STREQUAL "")
  if(NOT EXISTS "${LOFTAN_ICON_PROGRAM}")
    message(FATAL_ERROR "LOFTAN_ICON_PROGRAM is ${LOFTAN_ICON_PROGRAM}, which does not exist: "
      "build it first (cmake --preset host && cmake --build build-host --target loftan-icon), "
      "or leave LOFTAN_ICON_PROGRAM empty")
  endif()
  add_executable(loftan-icon IMPORTED GLOBAL)
  # It runs here, not under the cross build's emulator.
  set_target_properties(loftan-icon PROPERTIES IMPORTED_LOCATION "${LOFTAN_ICON_PROGRAM}"
    CROSSCOMPILING_EMULATOR "")
else()
  add_executable(loftan-icon ${CMAKE_CURRENT_LIST_DIR}/icon.cpp)
  target_link_libraries(loftan-icon PRIVATE loftan_core loftan_headless_backend loftan_encoders)
  set_target_properties(loftan-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
