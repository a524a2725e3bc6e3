# Programs that carry their runtimes in themselves. A program started again
# and again for a little work spends most of its start resolving the symbols
# of the C++ runtime; on Linux, where the C library's static form is
# installed (Debian's libc6-dev), mapping the C library and libm and
# resolving their symbols is a third of every start (`ostrel --version`
# 1.5 ms, 0.96 ms linked whole).
option(OSTREL_STATIC_CXX_RUNTIME "Link the runtimes into ostrel and rzkdump in Release builds" ON)

# ostrel_link_runtimes(TARGET <target> [RESULT <variable>] [CXX_RUNTIME_FALLBACK])
# Links the target whole (static-pie where the compiler can, else plainly
# static) in Release builds with GCC, unsanitized, on Linux. Where the C
# library has no static form, CXX_RUNTIME_FALLBACK links the C++ runtime in
# alone; without it the target stays as it was. RESULT is set to "whole",
# "runtime" or "" (dynamic).
function(ostrel_link_runtimes)
  cmake_parse_arguments(arg "CXX_RUNTIME_FALLBACK" "TARGET;RESULT" "" ${ARGN})
  set(linked "")
  if(OSTREL_STATIC_CXX_RUNTIME AND CMAKE_BUILD_TYPE STREQUAL "Release" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     AND NOT OSTREL_SANITIZE)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      # Position-independent where the compiler makes such code by default,
      # so that the program still loads at a random address (and finds its
      # unwinding information through the linker's table: plainly static,
      # the first exception, at a failed song's end, sorts all of it, 5
      # million instructions).
      include(CheckCXXSourceCompiles)
      set(thread_program "#include <thread>\nint main() { std::thread t([] {}); t.join(); }")
      set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
      check_cxx_source_compiles("${thread_program}" OSTREL_HAVE_STATIC_PIE)
      set(CMAKE_REQUIRED_LINK_OPTIONS -static)
      check_cxx_source_compiles("${thread_program}" OSTREL_HAVE_STATIC_C_LIBRARY)
      unset(CMAKE_REQUIRED_LINK_OPTIONS)
    endif()
    if(OSTREL_HAVE_STATIC_PIE)
      target_link_options(${arg_TARGET} PRIVATE -static-pie)
      set(linked whole)
    elseif(OSTREL_HAVE_STATIC_C_LIBRARY)
      target_link_options(${arg_TARGET} PRIVATE -static)
      set(linked whole)
    elseif(arg_CXX_RUNTIME_FALLBACK)
      target_link_options(${arg_TARGET} PRIVATE -static-libstdc++ -static-libgcc)
      set(linked runtime)
    endif()
  endif()
  if(arg_RESULT)
    set(${arg_RESULT} "${linked}" PARENT_SCOPE)
  endif()
endfunction()
