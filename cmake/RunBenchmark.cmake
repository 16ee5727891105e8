# Runs one benchmark program once, as the test suite does:
#   cmake -DPROGRAM=<file> [-DARGS=<a|b|...>] -P RunBenchmark.cmake
# It passes the program's output on and fails when the program ends with
# another status than 0 or prints no median. No time is judged.
if(NOT PROGRAM)
    message(FATAL_ERROR "no PROGRAM given")
endif()
string(REPLACE "|" ";" arguments "${ARGS}")
# Ended within the suite's own time for a test (300 s), so no program is left behind.
execute_process(COMMAND "${PROGRAM}" ${arguments}
    TIMEOUT 240
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the benchmark ended with status ${status}")
endif()
if(NOT "${out}${err}" MATCHES "median [0-9]")
    message(FATAL_ERROR "the benchmark printed no figures")
endif()
