# The folder of the built programs, listed before the suite and checked after it:
#   cmake -DMODE=record|check -DBIN_DIR=<build>/bin -DLISTING=<file> -P BinFolder.cmake
# "record" (the setup of the fixture every test requires) writes the folder's names to LISTING;
# "check" (its cleanup, run after every other test) fails on each name that has appeared since:
# a test started a program without a profile of its own, or from the build's folder, and the
# program wrote beside itself. Files that were there before the suite (left by a run of the
# program by hand) are not the tests' doing.
cmake_minimum_required(VERSION 3.24)

file(GLOB names LIST_DIRECTORIES true RELATIVE "${BIN_DIR}" "${BIN_DIR}/*")
list(SORT names)
if(MODE STREQUAL "record")
    file(WRITE "${LISTING}" "${names}")
elseif(MODE STREQUAL "check")
    if(NOT EXISTS "${LISTING}")
        message(FATAL_ERROR "no listing of ${BIN_DIR} from before the tests: ${LISTING}")
    endif()
    file(READ "${LISTING}" before)
    set(left ${names})
    if(before)
        list(REMOVE_ITEM left ${before})
    endif()
    if(left)
        list(JOIN left ", " text)
        message(FATAL_ERROR "the tests left files beside the built programs in ${BIN_DIR}: ${text}")
    endif()
else()
    message(FATAL_ERROR "MODE must be record or check")
endif()
