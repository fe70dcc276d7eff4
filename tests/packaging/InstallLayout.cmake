# Installs the build into a fresh folder and checks where each file lands:
#   cmake -DBUILD_DIR=... -DINSTALL_DIR=... -P InstallLayout.cmake
file(REMOVE_RECURSE ${INSTALL_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${INSTALL_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
    bin/ornivel bin/ornivel-cli bin/ornivel-board-sim
    libexec/ornivel/update
    share/ornivel/fonts/font8x8.bin share/ornivel/fonts/font16x16.bin
    share/applications/example.ornivel.Ornivel.desktop
    share/metainfo/example.ornivel.Ornivel.metainfo.xml
    share/icons/hicolor/scalable/apps/ornivel.svg
    share/man/man1/ornivel.1.gz share/man/man1/ornivel-cli.1.gz
    share/man/man1/ornivel-board-sim.1.gz
    share/bash-completion/completions/ornivel-cli
    lib/systemd/system/ornivel-gateway@.service)
foreach(size 16 22 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/ornivel.png)
endforeach()
foreach(f IN LISTS expected)
    if(NOT EXISTS ${INSTALL_DIR}/${f})
        message(FATAL_ERROR "the install lacks ${f}")
    endif()
endforeach()

# Nothing else in the binary folder: in particular no `update` on everyone's PATH.
file(GLOB programs RELATIVE ${INSTALL_DIR} ${INSTALL_DIR}/bin/*)
list(SORT programs)
if(NOT programs STREQUAL "bin/ornivel;bin/ornivel-board-sim;bin/ornivel-cli")
    message(FATAL_ERROR "the binary folder holds: ${programs}")
endif()

# The manual pages are well-formed roff: man reads them without a warning.
find_program(MAN man)
if(MAN)
    foreach(page ornivel ornivel-cli ornivel-board-sim)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} --warnings -l
                                ${INSTALL_DIR}/share/man/man1/${page}.1.gz
                        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
        if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
            message(FATAL_ERROR "man ${page}: ${result} ${warnings}")
        endif()
    endforeach()
endif()
file(REMOVE_RECURSE ${INSTALL_DIR})
