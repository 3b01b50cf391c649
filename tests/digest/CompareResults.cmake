# Runs the digest tool and compares its output byte for byte with a committed result file; on a
# difference it prints the first lines that differ.
#
#   cmake -DTOOL=<velkara_run_digest> [-DEMULATOR=<command|args...>] -DARGS=<steps|speed|tilted>
#         -DEXPECTED=<committed file> -DOUTPUT=<file to write> -P CompareResults.cmake
#
# Lists are passed with | between their items: a ; would split the test's command line.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${emulator} ${TOOL} ${args}
                OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${args} failed: ${status}")
endif()

file(READ ${EXPECTED} expected)
file(READ ${OUTPUT} actual)
if(actual STREQUAL expected)
    string(LENGTH "${actual}" bytes)
    message(STATUS "equal to ${EXPECTED}: ${bytes} bytes")
    return()
endif()

# The first differing line, with its neighbours. The files hold no ; or [ ], so each line is one
# list item.
string(REPLACE "\n" ";" expected_lines "${expected}")
string(REPLACE "\n" ";" actual_lines "${actual}")
list(LENGTH expected_lines expected_count)
list(LENGTH actual_lines actual_count)
set(line 0)
while(line LESS expected_count AND line LESS actual_count)
    list(GET expected_lines ${line} e)
    list(GET actual_lines ${line} a)
    if(NOT e STREQUAL a)
        break()
    endif()
    math(EXPR line "${line} + 1")
endwhile()
set(report "")
math(EXPR last "${line} + 4")
foreach(i RANGE ${line} ${last})
    math(EXPR number "${i} + 1")
    if(i LESS expected_count)
        list(GET expected_lines ${i} e)
        string(APPEND report "\n  line ${number} expected: ${e}")
    endif()
    if(i LESS actual_count)
        list(GET actual_lines ${i} a)
        string(APPEND report "\n  line ${number} got:      ${a}")
    endif()
endforeach()
math(EXPR first "${line} + 1")
message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED} from line ${first} on "
                    "(${actual_count} lines against ${expected_count}):${report}")
