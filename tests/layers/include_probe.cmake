# One row of the layer checks (run with cmake -P): with the include path in FLAGS, SEES must be
# found and NOT_SEES must not be. A NOT_SEES header that no longer exists would prove nothing, so
# it must be a file of the source tree.
foreach(v COMPILER STANDARD FLAGS SOURCE_DIR WORK_DIR SEES NOT_SEES)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "include_probe.cmake needs -D${v}=...")
  endif()
endforeach()

# The include line of a header, and its name as the compiler's "not found" message spells it.
function(include_line header out_line out_name)
  if(header MATCHES "^<(.*)>$")
    set(${out_line} "#include ${header}" PARENT_SCOPE)
    set(${out_name} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out_line} "#include \"${header}\"" PARENT_SCOPE)
    set(${out_name} "${header}" PARENT_SCOPE)
  endif()
endfunction()

function(preprocess label header out_rc out_text)
  include_line("${header}" line name)
  set(src ${WORK_DIR}/${label}.cpp)
  file(WRITE ${src} "${line}\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++${STANDARD} -E -o /dev/null @${FLAGS} ${src}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_text} "${out}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})

preprocess(sees "${SEES}" rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SEES} should be found, but:\n${out}")
endif()

include_line("${NOT_SEES}" line name)
if(NOT NOT_SEES MATCHES "^<" AND NOT EXISTS ${SOURCE_DIR}/src/${name})
  message(FATAL_ERROR "src/${name} does not exist: name a header that does")
endif()
preprocess(not_sees "${NOT_SEES}" rc out)
string(FIND "${out}" "${name}" named)
if(rc EQUAL 0)
  message(FATAL_ERROR "${NOT_SEES} is found, but the layers forbid it")
elseif(named EQUAL -1 OR NOT out MATCHES "No such file or directory|file not found")
  message(FATAL_ERROR "${NOT_SEES} failed for another reason than not being found:\n${out}")
endif()
message(STATUS "sees ${SEES}, not ${NOT_SEES}")
