# corvana_add_link_option_if_supported(<option> <result variable>): adds a link option when the
# chosen linker (CORVANA_LINKER) takes it; the result variable caches the answer.
include(CheckLinkerFlag)
function(corvana_add_link_option_if_supported option result)
    if(CORVANA_LINKER)
        set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${CORVANA_LINKER})
    endif()
    check_linker_flag(CXX "${option}" ${result})
    if(${result})
        add_link_options(${option})
    endif()
endfunction()
