# Debian's build flags: the release build is compiled and linked as Debian builds its own packages,
# with the flags dpkg-buildflags gives for all of Debian's hardening features
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all): the stack protector (-fstack-protector-strong), the
# fortified libc functions (-D_FORTIFY_SOURCE=2), format string checks, a read-only relocation
# table bound at start-up (-z relro -z now) and a position-independent program (PIE, the compiler's
# default on Debian). The optimisation level and the debug information stay those of the build
# type (-O2 and -g are stripped from Debian's list). Stack clash protection, which later Debian
# releases add to hardening=+all, is added where this dpkg-buildflags lacks it. Control-flow
# protection (-fcf-protection) is not: Debian 12's C start-up files carry no CET marking, so the
# linker leaves it off every program however its own code is compiled. A sanitizer build takes none
# of the flags, and a debug build neither: fortified functions need optimisation.
#
#   -DVELKARA_DEBIAN_BUILD_FLAGS=ON|OFF   default ON in a Release build without sanitizers
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT VELKARA_SANITIZE)
    set(velkara_debian_flags_default ON)
else()
    set(velkara_debian_flags_default OFF)
endif()
option(VELKARA_DEBIAN_BUILD_FLAGS "Compile and link with Debian's hardening flags (dpkg-buildflags)"
       ${velkara_debian_flags_default})

if(VELKARA_DEBIAN_BUILD_FLAGS)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        message(FATAL_ERROR "VELKARA_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (dpkg-dev); "
                            "or configure with -DVELKARA_DEBIAN_BUILD_FLAGS=OFF")
    endif()
    # The flags of the architecture the program is built for, which differ between architectures.
    set(velkara_deb_host_arch)
    if(CMAKE_CROSSCOMPILING)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
            set(velkara_deb_host_arch DEB_HOST_ARCH=arm64)
        elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
            set(velkara_deb_host_arch DEB_HOST_ARCH=amd64)
        endif()
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run in the source tree: -ffile-prefix-map then maps its path to "." in the debug
        # information and assertion texts, as in Debian's builds.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${velkara_deb_host_arch}
                    ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE velkara_flags OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE velkara_result)
        if(NOT velkara_result EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${velkara_result}")
        endif()
        separate_arguments(velkara_flags UNIX_COMMAND "${velkara_flags}")
        if(kind STREQUAL "LDFLAGS")
            add_link_options(${velkara_flags})
        else()
            add_compile_options(${velkara_flags})
        endif()
        string(JOIN " " velkara_shown ${velkara_flags})
        message(STATUS "Debian ${kind}: ${velkara_shown}")
        set(velkara_debian_${kind} "${velkara_shown}")
    endforeach()

    include(CheckCXXCompilerFlag)
    if(NOT velkara_debian_CXXFLAGS MATCHES "-fstack-clash-protection")
        check_cxx_compiler_flag(-fstack-clash-protection VELKARA_HAS_STACK_CLASH_PROTECTION)
        if(VELKARA_HAS_STACK_CLASH_PROTECTION)
            add_compile_options(-fstack-clash-protection)
            message(STATUS "Hardening beyond this dpkg-buildflags: -fstack-clash-protection")
        endif()
    endif()
endif()
