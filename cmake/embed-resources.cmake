# Turns the program's resources into a C++ table linked into the program, as windres does on
# Windows: cmake -DICON=<plomek.ico> -DOUTPUT=<file.cpp> -P embed-resources.cmake
file(READ "${ICON}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Made by the build from plomek.ico; not edited by hand.
#include \"core/win32/resources.h\"

static const unsigned char s_icon101[] = {${bytes}};
static const plat::Resource s_resources[] = {{101, plat::kIconResource, s_icon101}};
static const bool s_registered = (plat::RegisterResources(s_resources), true);
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
