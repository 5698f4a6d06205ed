# packaging/changelog.cmake on a changelog of its own: the Debian changelog's lines and dates, the
# metadata's releases, and a changelog that does not begin with the project's version refused.
# cmake -DSCRIPT=<packaging/changelog.cmake> -DWORK=<an empty folder> -P changelog_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/CHANGELOG.md [=[
# What changed

Text before the first version is not an entry.

## 2.0.0 (2024-02-29)

- Pieces turn; the well is `wider` & <taller>, which a line that is long enough
  to be wrapped goes on to say in words enough to need a second and a third line
  of the Debian changelog.
- A second entry.

## 1.0.0 (2000-01-01)

- The first.
]=])
file(WRITE ${WORK}/metainfo.in "<id>@PLOMEK_APP_ID@</id>\n@PLOMEK_RELEASES@\n")

function(run version result)
    execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGES=${WORK}/CHANGELOG.md -DVERSION=${version}
                            "-DMAINTAINER=A Packager <a@packager.invalid>" -DAPP_ID=local.test.app
                            -DMETAINFO_IN=${WORK}/metainfo.in -DMETAINFO_OUT=${WORK}/metainfo.xml
                            -DDEBIAN_OUT=${WORK}/changelog -P ${SCRIPT}
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    set(${result} ${status} PARENT_SCOPE)
    set(error "${error}" PARENT_SCOPE)
endfunction()

function(expect_file file want)
    file(READ ${file} got)
    if(NOT got STREQUAL want)
        message(FATAL_ERROR "${file} is\n${got}\nbut should be\n${want}")
    endif()
endfunction()

run(2.0.0 status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the script failed: ${error}")
endif()
expect_file(${WORK}/changelog [=[
plomek (2.0.0) unstable; urgency=medium

  * Pieces turn; the well is wider & <taller>, which a line that is long
    enough to be wrapped goes on to say in words enough to need a second and
    a third line of the Debian changelog.
  * A second entry.

 -- A Packager <a@packager.invalid>  Thu, 29 Feb 2024 12:00:00 +0000

plomek (1.0.0) unstable; urgency=medium

  * The first.

 -- A Packager <a@packager.invalid>  Sat, 01 Jan 2000 12:00:00 +0000
]=])
expect_file(${WORK}/metainfo.xml [=[
<id>local.test.app</id>
    <release version="2.0.0" date="2024-02-29">
      <description>
        <ul>
          <li>Pieces turn; the well is wider &amp; &lt;taller&gt;, which a line that is long enough to be wrapped goes on to say in words enough to need a second and a third line of the Debian changelog.</li>
          <li>A second entry.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2000-01-01">
      <description>
        <ul>
          <li>The first.</li>
        </ul>
      </description>
    </release>
]=])

run(2.1.0 status)
# CMake wraps a message at spaces wherever the path's length puts them: read it as one line.
string(REGEX REPLACE "[ \n]+" " " error "${error}")
if(status EQUAL 0 OR NOT error MATCHES "begins with 2\\.0\\.0, but the project is 2\\.1\\.0")
    message(FATAL_ERROR "a changelog behind the project's version was taken: ${error}")
endif()
file(REMOVE_RECURSE ${WORK})
