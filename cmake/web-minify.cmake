# Minifies one of the page's scripts with terser, or copies it as it is where there is no terser.
# cmake -DTERSER=<terser or empty> -DINPUT=<a.js> -DOUTPUT=<b.js> -P web-minify.cmake
if(TERSER)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                            ${TERSER} ${INPUT} --compress --mangle --output ${OUTPUT}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "terser could not minify ${INPUT}")
    endif()
else()
    configure_file(${INPUT} ${OUTPUT} COPYONLY)
endif()
