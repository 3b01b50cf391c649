# Cross build for 64-bit Arm (arm64) with Debian's cross compiler and the arm64 multiarch packages
# (qt6-base-dev:arm64, libjpeg62-turbo-dev:arm64, libgtest-dev:arm64) installed beside the x86-64
# ones. The arm64 programs and tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and CMake package files of the arm64 packages live under the multiarch folders
# /usr/lib/aarch64-linux-gnu and /usr/lib/aarch64-linux-gnu/cmake of the host's own tree.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Qt's build tools (moc, uic, rcc) are host programs: the x86-64 ones from qt6-base-dev.
set(QT_HOST_PATH /usr)

# `-L /` makes qemu load the arm64 programs with the dynamic loader and libraries of Debian's
# libc6:arm64 under /lib/ld-linux-aarch64.so.1. The cross sysroot /usr/aarch64-linux-gnu would also
# load them, but there every program that starts a thread hangs at its first thread.
find_program(VELKARA_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKARA_QEMU_AARCH64} -L /)
