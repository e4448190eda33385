# The Windows build takes its .ico from a native build of the icon program (scripts/windows.sh,
# LOFTAN_ICO).
set(LOFTAN_ICO "" CACHE FILEPATH "The Windows icon (loftan-icon ico FILE.ico)")
if(LOFTAN_ICO STREQUAL "")
  message(WARNING "LOFTAN_ICO is not set: the executables get no icon (scripts/windows.sh "
    "sets it)")
endif()
# Both executables' icon, as a resource of its own beside each one's .rc.
set(LOFTAN_ICON_RC ${CMAKE_BINARY_DIR}/loftan-icon.rc)
if(LOFTAN_ICO STREQUAL "")
  file(WRITE ${LOFTAN_ICON_RC}.new "// no icon (LOFTAN_ICO unset)\n")
else()
  file(WRITE ${LOFTAN_ICON_RC}.new "// the icon drawn by loftan-icon\n1 ICON \"${LOFTAN_ICO}\"\n")
endif()
file(COPY_FILE ${LOFTAN_ICON_RC}.new ${LOFTAN_ICON_RC} ONLY_IF_DIFFERENT)
