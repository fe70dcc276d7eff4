# How strictly every target of the build is compiled: warnings, and optionally the address and
# undefined-behaviour sanitizers. Included once by the top CMakeLists.txt before any target.

option(ORNIVEL_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" ON)
option(ORNIVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_compile_options(-Wall -Wextra)
# CMake's own switch, so that `cmake --compile-no-warning-as-error` still turns it off for a
# single build without editing the cache.
set(CMAKE_COMPILE_WARNING_AS_ERROR ${ORNIVEL_WARNINGS_AS_ERRORS})

if(ORNIVEL_SANITIZE)
    if(ORNIVEL_BUILD_FUZZ)
        message(FATAL_ERROR "ORNIVEL_SANITIZE and ORNIVEL_BUILD_FUZZ each set sanitizers: use one")
    endif()
    # Undefined behaviour stops the program (and so fails its test) instead of printing a line
    # that nobody reads; frame pointers keep the reports' stacks whole.
    set(ornivel_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
    add_compile_options(${ornivel_sanitizers})
    add_link_options(-fsanitize=address,undefined)
endif()
