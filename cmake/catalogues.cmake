# The translation catalogues (po/*.po) for a build: loftan_catalogues(VAR FOLDER) sets VAR to
# every po/*.po (a new one is picked up at the next configure) and, unless a translator wrote
# po/sr.po, the Serbian Cyrillic one transliterated from po/sr@latin.po by msgfilter into
# FOLDER/sr.po. Each .po's name is its language code.
find_program(LOFTAN_MSGFMT msgfmt REQUIRED)
find_program(LOFTAN_MSGFILTER msgfilter REQUIRED)
set(LOFTAN_CATALOGUE_TOOL ${CMAKE_SOURCE_DIR}/scripts/catalogues.py)
function(loftan_catalogues var folder)
  file(GLOB catalogues CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
  set(latin ${CMAKE_SOURCE_DIR}/po/sr@latin.po)
  if(EXISTS ${latin} AND NOT EXISTS ${CMAKE_SOURCE_DIR}/po/sr.po)
    add_custom_command(OUTPUT ${folder}/sr.po
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${LOFTAN_MSGFILTER} --keep-header -i ${latin} -o ${folder}/sr.po
        ${LOFTAN_PYTHON} ${LOFTAN_CATALOGUE_TOOL} cyrillic
      DEPENDS ${latin} ${LOFTAN_CATALOGUE_TOOL} VERBATIM)
    list(APPEND catalogues ${folder}/sr.po)
  endif()
  set(${var} ${catalogues} PARENT_SCOPE)
endfunction()
