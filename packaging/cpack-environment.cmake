# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE). A package for another architecture
# (the arm64 cross build) has its dependencies computed for that architecture: dpkg-shlibdeps reads
# DEB_HOST_ARCH, and with it uses that architecture's objdump (aarch64-linux-gnu-objdump, from the
# cross binutils) and looks up the libraries' shlibs and symbols files of its multiarch packages
# (libqt6widgets6:arm64 ...).
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()
