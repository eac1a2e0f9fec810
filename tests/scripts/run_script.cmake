# Runs one script through vorbel-script and compares its output with NAME.expected.
get_filename_component(_dir ${SCRIPT} DIRECTORY)
get_filename_component(_name ${SCRIPT} NAME_WE)
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${SCRIPT} OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc
                WORKING_DIRECTORY ${_dir})
set(_actual "${_out}${_err}exit ${_rc}\n")
file(READ ${_dir}/${_name}.expected _expected)
if(NOT _actual STREQUAL _expected)
  message(FATAL_ERROR "Output of ${_name} differs.\n--- expected\n${_expected}--- actual\n${_actual}")
endif()
