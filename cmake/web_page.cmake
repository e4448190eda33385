# Puts the Loftan page together (cmake -P): page/index.html with page.css and page.js in their
# places and the sample loftan.ini in page.js; the program's module either as a script file
# beside the page (loftan.js) or, given INLINE_MODULE, inside the page itself.
# Given NOTICES_DIR, its LICENSE.txt and THIRD-PARTY.txt go in a comment at the top: the
# single page travels without the licence files beside it.
#   cmake -DPAGE_DIR=... -DSAMPLE_INI=... -DOUTPUT=... [-DINLINE_MODULE=loftan-single.js]
#         [-DNOTICES_DIR=site] -P this
cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE_DIR}/index.html" page)
file(READ "${PAGE_DIR}/page.css" style)
file(READ "${PAGE_DIR}/page.js" script)

# The sample as a JavaScript string literal, byte by byte, so its CR LF line ends survive.
file(READ "${SAMPLE_INI}" sample HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" sample "${sample}")
string(REPLACE "\"@SAMPLE_INI@\"" "\"${sample}\"" script "${script}")

if(DEFINED INLINE_MODULE)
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
