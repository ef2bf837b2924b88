# Warnings that every target of the project compiles with; with QUORVANE_WERROR (on in the test
# command's builds) each of them fails the build, so that the tree stays without warnings.
option(QUORVANE_WERROR "Treat compiler warnings as errors" OFF)
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wformat=2 $<$<BOOL:${QUORVANE_WERROR}>:-Werror>
                                           # ThreadSanitizer's instrumentation makes GCC see null
                                           # pointers that are none.
                                           $<$<BOOL:${QUORVANE_SANITIZE_THREAD}>:-Wno-null-dereference>)
endfunction()
