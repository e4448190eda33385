# The Windows zip (cpack, or scripts/windows.sh): everything side by side in one folder, to
# unzip and double-click. The installer (loftan.wxs.in) holds the same files.
install(TARGETS loftan-headless RUNTIME DESTINATION .)
if(LOFTAN_WIN32)
  install(TARGETS loftan RUNTIME DESTINATION .)
endif()
install(FILES loftan.ini DESTINATION .)  # its CR LF line ends are part of the format
install(FILES ${LOFTAN_MANUALS} DESTINATION .)  # manual.html, and manual.sr.html in Serbian
# The installer's WiX source; scripts/windows.sh installs into stage/ and runs wixl on it.
set(LOFTAN_PUBLISHER "The Loftan maintainers" CACHE STRING "Publisher in Settings > Apps")
set(LOFTAN_HOMEPAGE "" CACHE STRING "Home page of the project (empty: none)")
# Settings > Apps links to the home page when there is one (it takes web addresses only).
set(LOFTAN_ARP_LINKS "")
if(NOT LOFTAN_HOMEPAGE STREQUAL "")
  set(LOFTAN_ARP_LINKS "<Property Id=\"ARPURLINFOABOUT\" Value=\"${LOFTAN_HOMEPAGE}\" />")
endif()
# wixl takes its sources relative to the build folder, where it runs.
set(LOFTAN_STAGE stage)
file(RELATIVE_PATH LOFTAN_ICO_RELATIVE ${CMAKE_BINARY_DIR} "${LOFTAN_ICO}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/loftan.wxs.in ${CMAKE_BINARY_DIR}/loftan.wxs @ONLY)
loftan_notices(${CMAKE_BINARY_DIR}/notices CRLF windows.txt boost.txt)
install(FILES ${CMAKE_BINARY_DIR}/notices/LICENSE.txt ${CMAKE_BINARY_DIR}/notices/THIRD-PARTY.txt
  DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME loftan-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
