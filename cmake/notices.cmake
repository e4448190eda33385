# The licence files that travel with an artifact: LICENSE.txt (the MIT licence) and
# THIRD-PARTY.txt (the notices of what else is built into it, kept in packaging/third-party).
#   loftan_notices(FOLDER [CRLF] PART...)   PART: a file name in packaging/third-party
function(loftan_notices folder)
  set(crlf OFF)
  set(parts ${ARGN})
  if(parts AND "${ARGV1}" STREQUAL "CRLF")
    set(crlf ON)
    list(REMOVE_AT parts 0)
  endif()
  set(third_party "")
  foreach(part IN LISTS parts)
    set(file ${CMAKE_SOURCE_DIR}/packaging/third-party/${part})
    file(READ ${file} text)
    string(APPEND third_party "${text}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
  if(crlf)  # for Notepad
    string(REPLACE "\n" "\r\n" licence "${licence}")
    string(REPLACE "\n" "\r\n" third_party "${third_party}")
  endif()
  # file(CONFIGURE) writes only when the text changed, so nothing rebuilds needlessly.
  file(CONFIGURE OUTPUT ${folder}/LICENSE.txt CONTENT "${licence}" @ONLY)
  file(CONFIGURE OUTPUT ${folder}/THIRD-PARTY.txt CONTENT "${third_party}" @ONLY)
endfunction()
