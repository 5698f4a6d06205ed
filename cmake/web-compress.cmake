# Writes a gzipped copy beside each of the page's files, for a server that sends them compressed
# without compressing on every request. cmake -DDIR=<build> -DFILES=<a,b,c> -P web-compress.cmake
string(REPLACE "," ";" FILES "${FILES}")
foreach(f IN LISTS FILES)
    file(ARCHIVE_CREATE OUTPUT ${DIR}/${f}.gz PATHS ${DIR}/${f} FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
endforeach()
