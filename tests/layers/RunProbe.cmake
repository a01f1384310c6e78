# Builds one layer probe and checks the outcome: "builds", or "fails" because the header is not
# found (and for no other reason).
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "builds")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} should build here:\n${out}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} was found: an include going up a layer builds")
  endif()
  string(FIND "${out}" "${HEADER}" at)
  if(at LESS 0 OR NOT out MATCHES "No such file|file not found|Cannot open include file")
    message(FATAL_ERROR "the probe failed, but not for want of ${HEADER}:\n${out}")
  endif()
endif()
