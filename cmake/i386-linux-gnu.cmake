# 32-bit Intel (i386) on Debian's multiarch: the cross compiler of g++-i686-linux-gnu, the :i386 libraries.
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/i386-linux-gnu.cmake -DALIGNARIX_QT5=ON -DALIGNARIX32=ON
# Qt's moc, uic and rcc are the build machine's own (amd64); everything linked is i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# pkg-config sees only the i386 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# With the library architecture set, find_package and find_library look in /usr/lib/i386-linux-gnu (and the
# architecture-free folders), never in the amd64 ones; programs (moc, uic, rcc, python3, the reference tools)
# are the build machine's.
# The i386 programs run on this amd64 machine with the multiarch libraries (tests, gtest discovery,
# the icon renderer): nothing needs an emulator.
