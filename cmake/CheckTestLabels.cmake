# Script mode: every test of the build in BUILD_DIR carries a kind label (TestLabels.cmake) and, in
# a cross build (CROSS true), the label cross. A test without its kind would fall out of every tier
# that selects by label, the fast one among them.
#   cmake -DCTEST=<ctest> -DBUILD_DIR=<build folder> -DCROSS=<bool> -P CheckTestLabels.cmake
cmake_minimum_required(VERSION 3.25)

# Lists the tests that carry no label matching `pattern` (ctest's -LE excludes those that do).
function(tests_without pattern out)
    execute_process(COMMAND ${CTEST} --show-only -LE "${pattern}"
                    WORKING_DIRECTORY ${BUILD_DIR}
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ctest --show-only failed (${result}): ${errors}")
    endif()
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
    list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
    set(${out} ${lines} PARENT_SCOPE)
endfunction()

tests_without("^(unit|widget|window|long|package|static)$" unlabelled)
set(faults)
foreach(name IN LISTS unlabelled)
    list(APPEND faults "${name}: no kind (unit, widget, window, long, package, static)")
endforeach()
if(CROSS)
    tests_without("^cross$" native)
    foreach(name IN LISTS native)
        list(APPEND faults "${name}: a test of the cross build without the label cross")
    endforeach()
endif()

if(faults)
    list(JOIN faults "\n  " shown)
    message(FATAL_ERROR "Tests without their labels:\n  ${shown}")
endif()
