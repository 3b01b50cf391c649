# libjpeg for the picture decoder, compiled for WebAssembly from Debian's libjpeg-turbo source
# (scripts/setup fetches it with apt-get source; emscripten's own port would be downloaded). The
# pictures are only ever decoded, so the library's decompressor is all that is built: its sources,
# and its configuration headers written from the library's own templates for this target
# (32-bit size_t, no SIMD, arithmetic decoding on). Compiling these files directly spares the
# library's own configure run, whose checks each start emcc (most of a minute), and its tools.
set(VELKARA_LIBJPEG_SOURCE "${PROJECT_SOURCE_DIR}/build/web-deps/libjpeg-turbo"
    CACHE PATH "Unpacked libjpeg-turbo source (apt-get source libjpeg-turbo)")
if(NOT EXISTS "${VELKARA_LIBJPEG_SOURCE}/jpeglib.h")
    message(FATAL_ERROR "No libjpeg-turbo source at ${VELKARA_LIBJPEG_SOURCE}: run scripts/web --build, "
                        "or set VELKARA_LIBJPEG_SOURCE")
endif()
enable_language(C)
block(SCOPE_FOR VARIABLES)
    set(src ${VELKARA_LIBJPEG_SOURCE})
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/libjpeg)
    # The values the library's configure step computes for this target.
    file(STRINGS ${src}/CMakeLists.txt versionLine REGEX "^set\\(VERSION [0-9.]+\\)$")
    file(STRINGS ${src}/CMakeLists.txt yearLine REGEX "^set\\(COPYRIGHT_YEAR \"[0-9-]+\"\\)$")
    string(REGEX MATCH "[0-9]+-[0-9]+" COPYRIGHT_YEAR "${yearLine}")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VERSION "${versionLine}")
    string(REPLACE "." ";" parts ${VERSION})
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 revision)
    math(EXPR LIBJPEG_TURBO_VERSION_NUMBER "${major} * 1000000 + ${minor} * 1000 + ${revision}"
         OUTPUT_FORMAT DECIMAL)
    set(JPEG_LIB_VERSION 62)
    set(BITS_IN_JSAMPLE 8)
    set(D_ARITH_CODING_SUPPORTED 1)
    set(MEM_SRCDST_SUPPORTED 1)
    set(BUILD "velkara")
    set(INLINE "__inline__ __attribute__((always_inline))")
    set(THREAD_LOCAL "")
    set(CMAKE_PROJECT_NAME libjpeg-turbo)
    set(SIZE_T 4)
    set(HAVE_BUILTIN_CTZL 1)
    configure_file(${src}/jconfig.h.in ${generated}/jconfig.h)
    configure_file(${src}/jconfigint.h.in ${generated}/jconfigint.h)
    configure_file(${src}/jversion.h.in ${generated}/jversion.h)
    set(decoder jcomapi.c jdapimin.c jdapistd.c jdatasrc.c jdcoefct.c jdcolor.c jddctmgr.c
        jdhuff.c jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c
        jdsample.c jdtrans.c jerror.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c
        jquant2.c jutils.c jmemmgr.c jmemnobs.c jaricom.c jdarith.c jsimd_none.c)
    list(TRANSFORM decoder PREPEND ${src}/)
    add_library(jpeg_wasm STATIC ${decoder})
    target_include_directories(jpeg_wasm SYSTEM PUBLIC ${generated} ${src})
    # The library's own code, compiled as its release build does; its warnings are not this
    # project's to fix.
    target_compile_options(jpeg_wasm PRIVATE -O3 -w)
    set_target_properties(jpeg_wasm PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
endblock()
