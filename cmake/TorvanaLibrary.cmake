# One static library per layer; its sources are every .cpp below the layer's folder (less the
# folders of layers above it that sit inside it), so adding a file needs no edit here.
#
#   torvana_library(<name> <folder below src> [EXCLUDE <folder below src>...] [LINKS <libs>...])
#
# Includes read "core/X.h" from every layer. Each library gets an include root of its own in the
# build tree that holds a forwarding header for each of its own headers and nothing else; the
# roots of the layers below come with the libraries it links. An include of a higher layer's
# header therefore finds no file and the build fails. Forwarders rather than links: they work on
# every file system and the compiler still reports the real file.
function(torvana_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS" ${ARGN})
  set(_src ${CMAKE_SOURCE_DIR}/src)
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS ${_src}/${dir}/*.cpp ${_src}/${dir}/*.h ${_src}/${dir}/*.qrc)
  set(_srcs "")
  foreach(_f IN LISTS _all)
    set(_keep TRUE)
    foreach(_ex IN LISTS ARG_EXCLUDE)
      string(FIND "${_f}" "${_src}/${_ex}/" _at)
      if(_at EQUAL 0)
        set(_keep FALSE)
      endif()
    endforeach()
    if(_keep)
      list(APPEND _srcs ${_f})
    endif()
  endforeach()
  if(TORVANA_SHARED_LIBS)
    add_library(${name} SHARED ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  if(TORVANA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TORVANA_UNITY_BATCH})
  endif()

  set(_root ${CMAKE_BINARY_DIR}/include/${name})
  set(_made "")
  foreach(_f IN LISTS _srcs)
    if(_f MATCHES "\\.h$")
      file(RELATIVE_PATH _rel ${_src} ${_f})
      # Relative, so the forwarder reads the same in every clone and the compiler cache can
      # reuse its compiles there.
      get_filename_component(_fdir ${_root}/${_rel} DIRECTORY)
      file(RELATIVE_PATH _to ${_fdir} ${_f})
      file(CONFIGURE OUTPUT ${_root}/${_rel} CONTENT "#include \"${_to}\"\n")
      list(APPEND _made ${_root}/${_rel})
    endif()
  endforeach()
  # A header that was moved or removed must not stay reachable through an old forwarder.
  file(GLOB_RECURSE _old ${_root}/*.h)
  foreach(_o IN LISTS _old)
    if(NOT _o IN_LIST _made)
      file(REMOVE ${_o})
    endif()
  endforeach()

  target_include_directories(${name} PUBLIC ${_root} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_property(TARGET ${name} PROPERTY TORVANA_INCLUDE_ROOT ${_root})
  torvana_precompile(${name} ${CMAKE_SOURCE_DIR}/cmake/TorvanaPch.h)
endfunction()

# Precompiles <header> on the first target that asks for it and lets every later one reuse that
# PCH: all layers compile with the same flags, so one parse of the Qt headers serves them all.
# Targets compiled with other flags name a group of their own (a PCH used with other optimisation
# flags than it was built with can crash the compiler). TORVANA_PCH=OFF builds without, which
# shows an include a source forgot.
function(torvana_precompile target header)
  if(NOT TORVANA_PCH)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "TORVANA_PCH_${header}_${ARGN}" _key)
  get_property(_from GLOBAL PROPERTY ${_key})
  if(_from)
    target_precompile_headers(${target} REUSE_FROM ${_from})
  else()
    target_precompile_headers(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${header}>)
    set_property(GLOBAL PROPERTY ${_key} ${target})
  endif()
endfunction()
