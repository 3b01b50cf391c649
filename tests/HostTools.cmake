# In a cross build: the host's (x86-64) build of the tool that says what the arm64 program must
# show. The e2e tool computes the expected pictures and searches millions of steps for the paused
# run's composition, which would take hours under the emulator. A native configure of this same
# source tree, building that target only, under build/<preset>/host.
include(ExternalProject)

set(VELKARA_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(VELKARA_HOST_E2E_TOOL ${VELKARA_HOST_DIR}/tests/e2e/e2e_tool)

# Through $(MAKE) under the Makefile generator, the host build shares the outer build's jobs.
if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(host_build $(MAKE) e2e_tool)
else()
    set(host_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target e2e_tool)
endif()
ExternalProject_Add(velkara_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${VELKARA_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVELKARA_BUILD_BENCHMARKS=OFF
               -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    BUILD_COMMAND ${host_build}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${VELKARA_HOST_E2E_TOOL}
    INSTALL_COMMAND "")

# The emulator as one command line, for the shell tests' VELKARA_EMULATOR.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " VELKARA_EMULATOR_LINE)
