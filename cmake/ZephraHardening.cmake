# The hardening Debian asks of a package's binaries, for every optimised Linux build (the
# package is made from one): fortified string and memory functions, the stack protector, full
# RELRO with immediate binding, and a position-independent executable. Sanitizer and fuzz builds
# go without: they are not optimised (fortify wants -O) and check the same faults themselves.
option(ZEPHRA_HARDENING "Build the Linux programs with Debian's hardening flags" ON)
set(zephra_optimised_types Release RelWithDebInfo MinSizeRel)
if(ZEPHRA_HARDENING AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT ZEPHRA_SANITIZE
   AND NOT ZEPHRA_FUZZ AND CMAKE_BUILD_TYPE IN_LIST zephra_optimised_types)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Qt's headers may define it first; the same value either way.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
                      -fstack-clash-protection -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
