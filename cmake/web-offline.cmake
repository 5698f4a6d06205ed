# Writes the web page's service worker: the template with the build's files and a name for its
# cache made from their contents, so that any change to any of them gives a new cache.
# cmake -DDIR=<build> -DFILES=<a,b,c> -DTEMPLATE=<sw.js> -DOUTPUT=<sw.js> -P web-offline.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(all "")
set(quoted "")
foreach(f IN LISTS FILES)
    file(SHA256 ${DIR}/${f} hash)
    string(APPEND all "${f} ${hash}\n")
    list(APPEND quoted "'${f}'")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 PLOMEK_BUILD)
list(JOIN quoted ", " PLOMEK_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
