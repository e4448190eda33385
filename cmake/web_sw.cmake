# Writes the page's service worker (cmake -P): page/sw.js with the list of the site's files and
# their SHA-256, and a build name made of the version and a hash of those files' contents.
#   cmake -DSITE=build-web/site -DVERSION=1.0 -DTEMPLATE=page/sw.js -P this
cmake_minimum_required(VERSION 3.25)
file(GLOB files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files sw.js)
# Neither files on their way nor the gzip copies a server sends in their place.
list(FILTER files EXCLUDE REGEX "\\.(part|gz)$")
list(SORT files)
set(hashes "")
# The folder's own address is its index.html.
file(SHA256 "${SITE}/index.html" hash)
set(listed "['./', '${hash}']")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND hashes "${hash} ${name}\n")
  string(APPEND listed ", ['./${name}', '${hash}']")
endforeach()
string(SHA256 content "${hashes}")
string(SUBSTRING "${content}" 0 12 content)
file(READ "${TEMPLATE}" worker)
string(REPLACE "@CACHE@" "loftan-${VERSION}-${content}" worker "${worker}")
string(REPLACE "@FILES@" "${listed}" worker "${worker}")
file(WRITE "${SITE}/sw.js.part" "${worker}")
file(RENAME "${SITE}/sw.js.part" "${SITE}/sw.js")
