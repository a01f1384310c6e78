# The format check passes on formatted files and fails, naming the file, when one file below
# src/, tests/ or bench/ is misformatted.
#
#   cmake -DSCRIPT=<tools/check-format.sh> -DSTYLE=<.clang-format> -DWORK=<scratch folder> -P ...
set(_good "int Sum(int a, int b) { return a + b; }\n")
set(_bad "int   Sum( int a,int b ){return a+b;}\n")

function(run_check root out_rc out_text)
  execute_process(COMMAND sh ${SCRIPT} ${root} RESULT_VARIABLE _rc OUTPUT_VARIABLE _o ERROR_VARIABLE _e)
  set(${out_rc} ${_rc} PARENT_SCOPE)
  set(${out_text} "${_o}${_e}" PARENT_SCOPE)
endfunction()

foreach(_dir src tests bench)
  set(_root ${WORK}/${_dir})
  file(REMOVE_RECURSE ${_root})
  file(MAKE_DIRECTORY ${_root}/src ${_root}/tests ${_root}/bench)
  configure_file(${STYLE} ${_root}/.clang-format COPYONLY)
  foreach(_d src tests bench)
    file(WRITE ${_root}/${_d}/Good.cpp "${_good}")
  endforeach()

  run_check(${_root} _rc _text)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "formatted files rejected (${_rc}):\n${_text}")
  endif()

  file(WRITE ${_root}/${_dir}/Bad.h "${_bad}")
  run_check(${_root} _rc _text)
  if(_rc EQUAL 0)
    message(FATAL_ERROR "misformatted ${_dir}/Bad.h passed:\n${_text}")
  endif()
  if(NOT _text MATCHES "${_dir}/Bad\\.h" OR _text MATCHES "Good\\.cpp")
    message(FATAL_ERROR "the check names the wrong files for ${_dir}/Bad.h:\n${_text}")
  endif()
  file(REMOVE_RECURSE ${_root})
endforeach()
