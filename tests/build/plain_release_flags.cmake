# Configures the project as a user would build a release (no preset, no options) and fails when
# any compile command turns warnings into errors: a newer or older compiler's false alarm must
# never break a user's build. Run with -DSOURCE_DIR=... -DWORK_DIR=...
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}" -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE configured
  OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "a plain release configure failed")
endif()
file(READ "${WORK_DIR}/compile_commands.json" commands)
string(FIND "${commands}" "-Werror" werror)
string(FIND "${commands}" "/WX" wx)
if(NOT werror EQUAL -1 OR NOT wx EQUAL -1)
  message(FATAL_ERROR "a plain release build treats warnings as errors")
endif()
string(FIND "${commands}" "-Wall" wall)
if(wall EQUAL -1)
  message(FATAL_ERROR "a plain release build shows no warnings at all")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
