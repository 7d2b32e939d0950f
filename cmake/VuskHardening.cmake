# The distribution's hardening for every build but a sanitizer's or a fuzzer's: dpkg-buildflags'
# flags with all its hardening features where it exists, the same set where it does not, and on top
# what Debian 12's dpkg does not add yet (stack clash and control-flow protection), and PIE.
option(VUSK_HARDENING "Build with the distribution's hardening flags" ON)
if(NOT VUSK_HARDENING OR VUSK_SANITIZE OR VUSK_FUZZ)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(vusk_hardening_compile "")
set(vusk_hardening_link "")
set(vusk_fortify_level 2)
find_program(VUSK_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(VUSK_DPKG_BUILDFLAGS)
if(VUSK_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all "${VUSK_DPKG_BUILDFLAGS}" --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        # Only the hardening: the build type chooses the optimisation and the debugging information.
        foreach(flag IN LISTS flags)
            if(flag MATCHES "^-D_FORTIFY_SOURCE=([0-9])$")
                set(vusk_fortify_level ${CMAKE_MATCH_1})
            elseif(flag MATCHES "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-Werror=format-security)")
                list(APPEND vusk_hardening_compile "${flag}")
            elseif(flag MATCHES "^-Wl,-z,")
                list(APPEND vusk_hardening_link "${flag}")
            endif()
        endforeach()
    endforeach()
else()
    set(vusk_hardening_compile -fstack-protector-strong -Werror=format-security)
    set(vusk_hardening_link -Wl,-z,relro -Wl,-z,now)
endif()

foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "vusk_has${flag}" supported)
    check_cxx_compiler_flag(${flag} ${supported})
    if(${supported} AND NOT flag IN_LIST vusk_hardening_compile AND NOT "${flag}=full" IN_LIST vusk_hardening_compile)
        list(APPEND vusk_hardening_compile ${flag})
    endif()
endforeach()

# The checked string functions need the optimiser; a compiler that fortifies by default gives way
# to the level asked for here.
add_compile_options(${vusk_hardening_compile}
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${vusk_fortify_level}>")
add_link_options(${vusk_hardening_link})

check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
message(STATUS "Hardening: ${vusk_hardening_compile} -D_FORTIFY_SOURCE=${vusk_fortify_level} ${vusk_hardening_link} PIE")
