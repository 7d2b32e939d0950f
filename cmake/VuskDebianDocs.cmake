# Run by CPack on the staged package: adds the two files Debian requires of every package, the
# machine-readable copyright (from LICENSE) and the compressed changelog.
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VUSK_DOCDIR}")
file(MAKE_DIRECTORY "${doc}")

file(STRINGS "${CPACK_VUSK_LICENSE_FILE}" licence)
set(holder "")
set(text "")
foreach(line IN LISTS licence)
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
        set(holder "${CMAKE_MATCH_1}")
    elseif(NOT holder STREQUAL "")
        if(line STREQUAL "")
            string(APPEND text " .\n")
        else()
            string(APPEND text " ${line}\n")
        endif()
    endif()
endforeach()
if(holder STREQUAL "")
    message(FATAL_ERROR "${CPACK_VUSK_LICENSE_FILE} has no Copyright line")
endif()
string(REGEX REPLACE "^ \\.\n" "" text "${text}")
file(WRITE "${doc}/copyright"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
    "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "${text}")

# The release date, not the build's, so that every build of a version writes the same changelog.
execute_process(COMMAND date -u -R -d "${CPACK_VUSK_RELEASE_DATE}" OUTPUT_VARIABLE stamp
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The packaging lives in the game's own tree, so the package is native: its version is the game's.
file(WRITE "${doc}/changelog"
    "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n"
    "\n"
    "  * Release ${CPACK_PACKAGE_VERSION}.\n"
    "\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${stamp}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
