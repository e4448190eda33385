# Puts the Loftan page together (cmake -P): page/index.html with page.css and the page's
# scripts in their places (SCRIPTS: the files of page/js/, comma-separated, in the order they
# are joined into the page's one closure), and in them the sample loftan.ini, the glossary's English renderings, the
# catalogues of the page's texts in other languages (CATALOGUES, made by scripts/catalogues.py), the GIF
# encoder (omggif, behind the program's own recorder), the tone module of the audio worklet, and the version; the program's module either as a script file beside
# the page (loftan.js) or, given INLINE_MODULE, inside the page itself.
# Given NOTICES_DIR, its LICENSE.txt and THIRD-PARTY.txt go in a comment at the top, and given
# MANUAL_PAGES (made by scripts/manual_html.py --embed), the manuals go into its script: the
# single page travels without the licence files and the manuals beside it.
#   cmake -DPAGE_DIR=... -DSCRIPTS=start.js,... -DSAMPLE_INI=... -DGLOSSARY=docs/glossary.tsv -DGIF_ENCODER=omggif.js
#         -DCATALOGUES=catalogues.json -DTONE_MODULE=loftan-tone.wasm -DVERSION=... -DOUTPUT=... [-DINLINE_MODULE=loftan-single.js] [-DNOTICES_DIR=site]
#         [-DMANUAL_PAGES=manuals.json] -P this
cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE_DIR}/index.html" page)
file(READ "${PAGE_DIR}/page.css" style)
string(REPLACE "," ";" scripts "${SCRIPTS}")
set(script "")
foreach(name IN LISTS scripts)
  file(READ "${PAGE_DIR}/js/${name}" part)
  string(APPEND script "${part}\n")
endforeach()
file(READ "${GIF_ENCODER}" encoder)

# A JavaScript string literal of text, every byte as \xNN, so nothing in it can end the string
# or the script element (and the sample's CR LF line ends survive).
function(js_string text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  set(${out} "\"${hex}\"" PARENT_SCOPE)
endfunction()

# The sample as bytes.
file(READ "${SAMPLE_INI}" sample HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" sample "${sample}")
string(REPLACE "\"@SAMPLE_INI@\"" "\"${sample}\"" script "${script}")

# The glossary: rows of id, where, shown, English (UTF-8), after its comment lines and header.
# Read whole, with its semicolons held aside, since CMake's lists are split at them.
file(READ "${GLOSSARY}" rows)
string(REPLACE ";" "@SEMICOLON@" rows "${rows}")
string(REPLACE "\n" ";" rows "${rows}")
set(glossary "")
set(header TRUE)
foreach(row IN LISTS rows)
  if(row MATCHES "^#" OR row STREQUAL "")
    continue()
  endif()
  if(header)
    set(header FALSE)
    continue()
  endif()
  if(NOT row MATCHES "^([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*)$")
    message(FATAL_ERROR "${GLOSSARY}: a row without 4 columns: ${row}")
  endif()
  set(entry "")
  foreach(i RANGE 1 4)
    string(REPLACE "@SEMICOLON@" ";" field "${CMAKE_MATCH_${i}}")
    js_string("${field}" literal)
    string(APPEND entry "${literal}, ")
  endforeach()
  string(APPEND glossary "    [${entry}],\n")
endforeach()
string(REPLACE "/*@GLOSSARY@*/" "${glossary}" script "${script}")
# The catalogues of the page's texts (JSON, with every < escaped, so it cannot end the script).
file(READ "${CATALOGUES}" catalogues)
string(REPLACE "/*@CATALOGUES@*/{}" "${catalogues}" script "${script}")
# MANUALS: the manuals beside the page other than manual.html, comma-separated.
set(manuals "")
string(REPLACE "," ";" manual_list "${MANUALS}")
foreach(manual IN LISTS manual_list)
  string(APPEND manuals ", '${manual}'")
endforeach()
string(REPLACE "/*@MANUALS@*/" "${manuals}" script "${script}")
# The tone module of the page's audio worklet (TONE_MODULE, a wasm file) as bytes.
file(READ "${TONE_MODULE}" tone HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" tone "${tone}")
string(REPLACE "\"@TONE_MODULE@\"" "\"${tone}\"" script "${script}")
if(DEFINED MANUAL_PAGES)
  # JSON with every < escaped: nothing in it can end the script.
  file(READ "${MANUAL_PAGES}" pages)
  string(REPLACE "/*@MANUAL_PAGES@*/{}" "${pages}" script "${script}")
endif()
string(REPLACE "@VERSION@" "${VERSION}" script "${script}")
if(DEFINED INLINE_MODULE)
  string(REPLACE "const kOneFile = false;" "const kOneFile = true;" script "${script}")
endif()

# The encoder is a plain script that defines GifWriter; the module's library.js uses it.
string(REPLACE "</script" "<\\/script" encoder "${encoder}")
string(REPLACE "/*@GIF_ENCODER@*/" "${encoder}" page "${page}")

if(DEFINED INLINE_MODULE)
  # Opened from disk, the page can fetch no file beside it: no manifest, no icon file.
  string(REPLACE "<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\">"
    "<link rel=\"icon\" href=\"data:,\">" page "${page}")
  string(REPLACE "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n" "" page "${page}")
  file(READ "${INLINE_MODULE}" module)
  # The module must not end the script element it sits in.
  string(REPLACE "</script" "<\\/script" module "${module}")
  set(module "<script>\n${module}\n</script>")
else()
  set(module "<script src=\"loftan.js\"></script>")
endif()

string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "<!--@MODULE@-->" "${module}" page "${page}")
string(REPLACE "/*@PAGE@*/" "${script}" page "${page}")
if(DEFINED NOTICES_DIR)
  set(notices "")
  foreach(file LICENSE.txt THIRD-PARTY.txt)
    file(READ "${NOTICES_DIR}/${file}" text)
    string(APPEND notices "${text}\n")
  endforeach()
  if(notices MATCHES "--")
    message(FATAL_ERROR "${NOTICES_DIR}: '--' cannot stand in an HTML comment")
  endif()
  string(REGEX REPLACE "^(<!doctype html>\n)" "\\1<!--\n${notices}-->\n" page "${page}")
endif()
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
