# Fails when a file includes a header of a layer it may not use (docs/ARCHITECTURE.md),
# or when code outside the hosts includes SDL or Emscripten.
#
#   cmake -DROOT=<source tree> -P cmake/check_layers.cmake
#
# A file's layer is its folder under src/ (host/X counts as one folder) or tools/ktd-data.
# An include "a/b.h" names the layer a (host/X for host/X/b.h); a bare "b.h" is the
# includer's own folder.

cmake_minimum_required(VERSION 3.25)

# Each layer and the layers it may include, itself included.
set(below_machine formats dos text)
set(services input gfx data machine ${below_machine})
set(allowed_text text)
set(allowed_dos dos text)
set(allowed_formats formats dos text)
set(allowed_machine machine ${below_machine})
set(allowed_input ${services})
set(allowed_gfx ${services})
set(allowed_data ${services})
set(allowed_quiz quiz ${services})
set(allowed_screens screens ${services})
set(allowed_app app screens quiz ${services})
set(hosts_below host/common machine ${below_machine})
set(allowed_host/common ${hosts_below})
set(allowed_host/headless host/headless ${hosts_below})
set(allowed_host/sdl host/sdl ${hosts_below})
set(allowed_host/web host/web ${hosts_below})
set(allowed_main main app screens quiz ${services} host/common host/headless host/sdl host/web)
set(allowed_ktd-data ktd-data text dos formats)

# Edges outside that order, each by file and header. The program's class graph needs two
# (docs/ARCHITECTURE.md); data/strsel_draw.cpp -> gfx stays inside one level.
set(named_edges
  "data/recordset.cpp -> quiz/menufiles.h")      # RecordFileGet runs MenuFiles

# Where SDL and Emscripten may be named.
set(platform_layers host/sdl host/web main)

function(layer_of path out)
  if(path MATCHES "^(host/[^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE program_files RELATIVE ${ROOT}/src
  ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/src/*.inc)
file(GLOB tool_files RELATIVE ${ROOT}/tools
  ${ROOT}/tools/ktd-data/*.cpp ${ROOT}/tools/ktd-data/*.h)

set(faults "")
foreach(rel IN LISTS program_files tool_files)
  if(EXISTS ${ROOT}/src/${rel})
    set(file ${ROOT}/src/${rel})
  else()
    set(file ${ROOT}/tools/${rel})
  endif()
  layer_of(${rel} layer)
  if(NOT DEFINED allowed_${layer})
    string(APPEND faults "  ${rel}: in no layer\n")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<((SDL|emscripten)[^>]*)>")
      if(NOT layer IN_LIST platform_layers)
        string(APPEND faults "  ${rel}: includes <${CMAKE_MATCH_1}>\n")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    layer_of(${header} target)
    if(target STREQUAL "")
      continue()   # the includer's own folder
    endif()
    if(target IN_LIST allowed_${layer})
      continue()
    endif()
    if("${rel} -> ${header}" IN_LIST named_edges)
      continue()
    endif()
    string(APPEND faults "  ${rel}: includes ${header} (${layer} may use: ${allowed_${layer}})\n")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that run against the layers:\n${faults}")
endif()
