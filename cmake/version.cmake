# The binaries that ship: each carries a version resource made from the one
# template (cmake/version.rc.in) with the project's version, and a release
# build strips them.

set(VELMORAN_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# Gives TARGET (a DLL or a program, its OUTPUT_NAME set) the version resource
# with DESCRIPTION, and links it stripped in a release build.
function(velmoran_shipped target description)
    get_target_property(type ${target} TYPE)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    if(type STREQUAL "SHARED_LIBRARY")
        set(VERSION_FILE_TYPE VFT_DLL)
        string(APPEND name ${CMAKE_SHARED_LIBRARY_SUFFIX})
    elseif(type STREQUAL "EXECUTABLE")
        set(VERSION_FILE_TYPE VFT_APP)
        string(APPEND name ${CMAKE_EXECUTABLE_SUFFIX})
    else()
        message(FATAL_ERROR "${target}: only a DLL or a program carries a version resource")
    endif()
    set(VERSION_FILE_NAME ${name})
    set(VERSION_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${VELMORAN_VERSION_TEMPLATE} ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
endfunction()
