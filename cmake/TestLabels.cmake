# velkara_label_tests(<kind> <test>...)
# Labels tests by their kind, so that `ctest -L <kind>` runs one tier:
#   unit     the simulation's and the pictures' GoogleTest cases
#   widget   the window's tests in the process, on Qt's offscreen platform
#   window   the built program in a real window (X or Wayland), driven from outside
#   long     long runs, the GUI fuzz test, the memory check of a session
#   package  the Debian package's checks
#   static   checks of the sources: format, shell scripts, clang-tidy, clazy, test labels
# In a cross build every test carries the label cross as well. Called from the folder that added
# the tests: a test's properties can only be set there.
function(velkara_label_tests kind)
    set(labels ${kind})
    if(CMAKE_CROSSCOMPILING)
        list(APPEND labels cross)
    endif()
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS ${labels})
endfunction()
