# One QtTest executable per test file, registered with CTest. Tests run offscreen
# and never beside the staged program: each case makes its own program folder.
set(KOLM_TEST_DIR ${CMAKE_BINARY_DIR}/tests)

function(kolm_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} kolm_testing Qt6::Test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KOLM_TEST_DIR})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        TIMEOUT 300)
endfunction()

# The longest window tests (most of a minute on an idle machine) take a few
# minutes on a busy one: they get a limit of their own, well above that.
function(kolm_long_test name)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# Every tst_*.cpp of the calling folder becomes a test linked with LIBS.
function(kolm_add_tests)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(test ${tests})
        get_filename_component(name ${test} NAME_WE)
        kolm_add_test(${name} SOURCES ${test} LIBS ${T_LIBS})
    endforeach()
endfunction()

# Every benchmark program runs once in the suite, with a small count given as
# ARGS or through ENV: the run fails when the program ends with another status
# than 0 or prints no median (cmake/RunBenchmark.cmake); no time is judged.
set(KOLM_BENCHMARK_RUNNER ${CMAKE_CURRENT_LIST_DIR}/RunBenchmark.cmake)
function(kolm_add_benchmark_run name)
    cmake_parse_arguments(B "" "TARGET" "ARGS;ENV" ${ARGN})
    string(REPLACE ";" "|" arguments "${B_ARGS}")
    set(B_ENV_TEXT "")
    foreach(variable ${B_ENV})
        string(APPEND B_ENV_TEXT ";${variable}")
    endforeach()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${B_TARGET}> -DARGS=${arguments}
        -P ${KOLM_BENCHMARK_RUNNER})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen${B_ENV_TEXT}"
        LABELS benchmark
        TIMEOUT 300)
endfunction()
