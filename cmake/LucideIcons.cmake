# Builds the line-icon table: one JSON object from icon name to its SVG text, from the SVG files of
# the lucide-static package. Run with -DICON_DIR=<icons folder> -DOUTPUT=<json file>; an absent
# ICON_DIR gives an empty table.
cmake_minimum_required(VERSION 3.25)

set(icons)
if(ICON_DIR AND IS_DIRECTORY "${ICON_DIR}")
  file(GLOB icons "${ICON_DIR}/*.svg")
  list(SORT icons)
endif()

set(json "{")
set(separator "\n")
foreach(icon IN LISTS icons)
  get_filename_component(name "${icon}" NAME_WLE)
  file(READ "${icon}" svg)
  # The licence travels as its own file; the per-file notice is dropped.
  string(REGEX REPLACE "<!--[^>]*-->" "" svg "${svg}")
  string(REGEX REPLACE "[\r\n\t ]+" " " svg "${svg}")
  string(REPLACE " >" ">" svg "${svg}")
  string(STRIP "${svg}" svg)
  string(REPLACE "\\" "\\\\" svg "${svg}")
  string(REPLACE "\"" "\\\"" svg "${svg}")
  string(APPEND json "${separator}  \"${name}\": \"${svg}\"")
  set(separator ",\n")
endforeach()
string(APPEND json "\n}\n")

get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(WRITE "${OUTPUT}.tmp" "${json}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
