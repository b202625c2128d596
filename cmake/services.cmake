# Expansions of the one service list (sdk/host_services.inc) that CMake makes.

set(HOST_SERVICE_LIST ${PROJECT_SOURCE_DIR}/sdk/host_services.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HOST_SERVICE_LIST})

# Writes the .def of GLAVRO.dll: every service by ordinal only, except the
# ordinals in LACKING (a host that does not fit), plus the default callback
# and the named control interface of the stand-in host.
function(write_host_def out lacking)
    file(STRINGS ${HOST_SERVICE_LIST} lines REGEX "^HOST_SERVICE\\(")
    set(text "LIBRARY GLAVRO.dll\nEXPORTS\n")
    set(count 0)
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^HOST_SERVICE\\( *([0-9]+), *([0-9]+),")
            message(FATAL_ERROR "malformed service line: ${line}")
        endif()
        set(pos ${CMAKE_MATCH_1})
        set(ord ${CMAKE_MATCH_2})
        math(EXPR count "${count} + 1")
        if(NOT ord IN_LIST lacking)
            string(APPEND text "    GlavroEntry_${pos} @${ord} NONAME\n")
        endif()
    endforeach()
    if(NOT count EQUAL 133)
        message(FATAL_ERROR "the service list holds ${count} services, not 133")
    endif()
    string(APPEND text "    GlavroCallback @30006 NONAME\n    GlavroControl\n")
    file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
