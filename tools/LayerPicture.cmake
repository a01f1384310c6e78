# Draws the layer picture from the includes below src/ and fails when an arrow goes up.
#
#   cmake -P tools/LayerPicture.cmake            (from the repository folder)
#   cmake -DSRC=<folder> -P tools/LayerPicture.cmake
#
# An arrow "a -> b (n)" says that n includes of layer a read a header of layer b. The layers, from
# the bottom: platform, core, core ui, registration, timing, results, program. An arrow may only
# point down; one that points up is listed with its file and line, and the script fails.
#
# Within a layer, two units (a header and its source, named alike) must not include each other:
# the one that uses the other comes on top (a dialog over the unit whose choices it shows). The
# pairs that still do are listed below; a new pair fails the script, and so does a listed pair
# that has been taken apart, so that the list stays true.
if(NOT SRC)
  get_filename_component(SRC "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
endif()

set(_layers platform core coreui registration timing results program)

set(_known_pairs
  "core/BefehlsKontext <-> core/KlassenUtils"
  "core/DM1Unit <-> core/ErrorText"
  "core/GlobalVars <-> core/Settings"
  "core/ui/Main <-> core/ui/MainCommands"
  "platform/report/PageStream <-> platform/report/ReportModel"
  "platform/report/PageStream <-> platform/report/ReportRender"
  "results/output/PerformanceAnalyseDialog <-> results/output/PrintPerformanceAnalyse"
  "results/output/Teillisten <-> results/output/TeillistenDialoge"
  "results/ranking/Rangliste <-> results/ranking/RanglisteCore")

# The layer of a file below SRC, as an index into _layers.
function(layer_of file out)
  file(RELATIVE_PATH _rel "${SRC}" "${file}")
  if(_rel MATCHES "^platform/")
    set(_l platform)
  elseif(_rel MATCHES "^core/ui/")
    set(_l coreui)
  elseif(_rel MATCHES "^core/")
    set(_l core)
  elseif(_rel MATCHES "^registration/")
    set(_l registration)
  elseif(_rel MATCHES "^timing/")
    set(_l timing)
  elseif(_rel MATCHES "^results/")
    set(_l results)
  else()
    set(_l program)   # main.cpp and the build's tools
  endif()
  list(FIND _layers ${_l} _i)
  set(${out} ${_i} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT _files)
set(_edges "")
set(_up "")
set(_unit_edges "")
foreach(_f IN LISTS _files)
  layer_of("${_f}" _from)
  file(RELATIVE_PATH _from_unit "${SRC}" "${_f}")
  string(REGEX REPLACE "\\.[^./]+$" "" _from_unit "${_from_unit}")
  get_filename_component(_dir "${_f}" DIRECTORY)
  file(STRINGS "${_f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
    # As the compiler looks: beside the including file first, then from the source root.
    if(EXISTS "${_dir}/${_inc}")
      get_filename_component(_target "${_dir}/${_inc}" ABSOLUTE)
    elseif(EXISTS "${SRC}/${_inc}")
      get_filename_component(_target "${SRC}/${_inc}" ABSOLUTE)
    else()
      continue()   # generated or a library's header
    endif()
    layer_of("${_target}" _to)
    file(RELATIVE_PATH _to_unit "${SRC}" "${_target}")
    string(REGEX REPLACE "\\.[^./]+$" "" _to_unit "${_to_unit}")
    if(NOT _to_unit STREQUAL _from_unit)
      list(APPEND _unit_edges "${_from_unit}>${_to_unit}")
    endif()
    if(_from EQUAL _to)
      continue()
    endif()
    list(GET _layers ${_from} _a)
    list(GET _layers ${_to} _b)
    list(APPEND _edges "${_a} -> ${_b}")
    if(_to GREATER _from)
      file(RELATIVE_PATH _rel "${SRC}" "${_f}")
      list(APPEND _up "  ${_rel}: #include \"${_inc}\" (${_a} -> ${_b})")
    endif()
  endforeach()
endforeach()

# Lowest layer first, then by the layer pointed at.
set(_picture "")
foreach(_a IN LISTS _layers)
  foreach(_b IN LISTS _layers)
    set(_n 0)
    foreach(_e IN LISTS _edges)
      if(_e STREQUAL "${_a} -> ${_b}")
        math(EXPR _n "${_n} + 1")
      endif()
    endforeach()
    if(_n GREATER 0)
      string(APPEND _picture "  ${_a} -> ${_b} (${_n})\n")
    endif()
  endforeach()
endforeach()
message("Layer picture (an arrow points at the layer whose headers are read):\n${_picture}")

# Pairs of units that include each other, each once, the smaller name first.
list(REMOVE_DUPLICATES _unit_edges)
set(_pairs "")
foreach(_e IN LISTS _unit_edges)
  string(REPLACE ">" ";" _ab "${_e}")
  list(GET _ab 0 _a)
  list(GET _ab 1 _b)
  if(_a STRLESS _b)
    list(FIND _unit_edges "${_b}>${_a}" _back)
    if(_back GREATER -1)
      list(APPEND _pairs "${_a} <-> ${_b}")
    endif()
  endif()
endforeach()
set(_new_pairs "")
foreach(_p IN LISTS _pairs)
  list(FIND _known_pairs "${_p}" _k)
  if(_k EQUAL -1)
    list(APPEND _new_pairs "  ${_p}")
  endif()
endforeach()
set(_gone_pairs "")
foreach(_p IN LISTS _known_pairs)
  list(FIND _pairs "${_p}" _k)
  if(_k EQUAL -1)
    list(APPEND _gone_pairs "  ${_p}")
  endif()
endforeach()

set(_failures "")
if(_up)
  list(JOIN _up "\n" _list)
  string(APPEND _failures "Includes going up a layer:\n${_list}\n")
endif()
if(_new_pairs)
  list(JOIN _new_pairs "\n" _list)
  string(APPEND _failures "Units that include each other:\n${_list}\n")
endif()
if(_gone_pairs)
  list(JOIN _gone_pairs "\n" _list)
  string(APPEND _failures "Listed as including each other, but no longer do (drop them from the list):\n${_list}\n")
endif()
if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
