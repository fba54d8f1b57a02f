# Turns one binary file into a C++ source defining its bytes.
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -P EmbedAsset.cmake
# defines assets::data::Name (const uint8_t[]) and assets::data::NameSize.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# 32 bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
if(size EQUAL 0)
  set(bytes "0")
endif()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name} at build time; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace assets::data {\n"
  "extern const uint8_t ${SYMBOL}[];\nextern const size_t ${SYMBOL}Size;\n"
  "alignas(4) const uint8_t ${SYMBOL}[] = {\n${bytes}\n};\n"
  "const size_t ${SYMBOL}Size = ${size};\n"
  "}  // namespace assets::data\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
