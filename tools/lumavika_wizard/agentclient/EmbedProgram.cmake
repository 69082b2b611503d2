# Writes a C++ source that holds a built program byte for byte.
#   cmake -DINPUT=<program> -DOUTPUT=<source.cpp> -DSYMBOL=<name> -P EmbedProgram.cmake
# The source defines `const unsigned char <name>[]` (with one terminating
# zero that is not part of the program) and `const size_t <name>Size`.
# Every byte is written as a hex escape, so no escape can run into the next
# character; a string literal compiles far faster than a list of numbers.
if(NOT INPUT OR NOT OUTPUT OR NOT SYMBOL)
  message(FATAL_ERROR "EmbedProgram.cmake needs INPUT, OUTPUT and SYMBOL")
endif()
file(SIZE "${INPUT}" size)
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} at build time; do not edit.\n"
  "#include <cstddef>\n"
  "namespace embedded {\n"
  "extern const unsigned char ${SYMBOL}[];\n"
  "extern const size_t ${SYMBOL}Size;\n"
  "const unsigned char ${SYMBOL}[] = \"${escaped}\";\n"
  "const size_t ${SYMBOL}Size = ${size};\n"
  "static_assert(sizeof(${SYMBOL}) == ${size} + 1, \"embedded program size\");\n"
  "} // namespace embedded\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
