# The project's icon (packaging/icon.cpp), drawn by our own graphics kernel: for the window, the
# desktop, the page and the Windows .ico. A cross build runs it through its emulator. It links the
# headless backend only because the program code in loftan_core calls a backend.
add_executable(loftan-icon ${CMAKE_CURRENT_LIST_DIR}/icon.cpp)
target_link_libraries(loftan-icon PRIVATE loftan_core loftan_headless_backend loftan_encoders)
set_target_properties(loftan-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
