# Optimised builds link the libraries that sit on every start-up path statically: the process
# then skips their symbol lookups and relocations (about half of the time to main). OpenSSL is not
# on that path: it is loaded on first use (base/LibCrypto.h, net/LibSsl.h) under the same sonames
# libcurl names, so the process holds one instance of it.
set(_corvana_static_default ON)
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR CORVANA_SANITIZE OR CORVANA_FUZZ)
    set(_corvana_static_default OFF)
endif()
option(CORVANA_STATIC_LIBS "Link the start-up libraries statically" ${_corvana_static_default})

# The archive next to a shared library ("/x/libz.so" -> "/x/libz.a"), or "" when there is none.
function(_corvana_archive_of library out)
    set(${out} "" PARENT_SCOPE)
    if(library MATCHES "^(.*/lib[^/]+)\\.so(\\.[0-9.]+)?$")
        if(EXISTS "${CMAKE_MATCH_1}.a")
            set(${out} "${CMAKE_MATCH_1}.a" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# Points an imported library target (or the shared libraries an interface target lists) at
# their archives, where the system has them.
function(corvana_link_static target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        set(result)
        foreach(link IN LISTS links)
            _corvana_archive_of("${link}" archive)
            list(APPEND result ${archive})
            if(NOT archive)
                list(APPEND result ${link})
            endif()
        endforeach()
        set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${result}")
        return()
    endif()
    foreach(property IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_DEBUG
                     IMPORTED_LOCATION_NONE)
        get_target_property(location ${target} ${property})
        if(location)
            _corvana_archive_of("${location}" archive)
            if(archive)
                set_target_properties(${target} PROPERTIES ${property} "${archive}")
            endif()
        endif()
    endforeach()
endfunction()

if(CORVANA_STATIC_LIBS)
    foreach(target ICU::i18n ICU::uc ICU::data PkgConfig::STB PkgConfig::RE2 SQLite::SQLite3
                   protobuf::libprotobuf-lite PNG::PNG ZLIB::ZLIB PkgConfig::DEFLATE)
        corvana_link_static(${target})
    endforeach()
    # Archives name no dependencies: give the order the linker needs.
    set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)
    set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data m)
    set_property(TARGET PNG::PNG APPEND PROPERTY INTERFACE_LINK_LIBRARIES m)
    # litehtml (ui::WebView) and the gumbo parser it names: loading them and binding their symbols
    # up front cost every start-up as much as the rest of the loader's work.
    corvana_link_static(litehtml)
    find_library(CORVANA_GUMBO_ARCHIVE NAMES libgumbo.a)
    if(CORVANA_GUMBO_ARCHIVE)
        set_target_properties(litehtml PROPERTIES INTERFACE_LINK_LIBRARIES "${CORVANA_GUMBO_ARCHIVE}")
    endif()
    # Relative relocations packed (DT_RELR): the loader walks a few kilobytes instead of 30,000
    # entries of 24 bytes, and the executable stays position-independent.
    corvana_add_link_option_if_supported(-Wl,-z,pack-relative-relocs CORVANA_HAVE_PACKED_RELOCS)
    # The C++ runtime, fmt and spdlog in the program as well: with libstdc++.so, libfmt.so and
    # libspdlog.so loaded, binding their symbols was four fifths of `corvana --version`'s
    # instructions. spdlog is compiled into the one source that includes it (base/Log.cpp).
    add_link_options(-static-libstdc++ -static-libgcc)
    add_library(corvana_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt/FmtLibrary.cpp)
    target_compile_options(corvana_fmt PRIVATE -w)
    set_target_properties(spdlog::spdlog_header_only PROPERTIES
        INTERFACE_LINK_LIBRARIES "Threads::Threads;corvana_fmt")
    set(CORVANA_FMT corvana_fmt)
    set(CORVANA_SPDLOG spdlog::spdlog_header_only)
else()
    set(CORVANA_FMT fmt::fmt)
    set(CORVANA_SPDLOG spdlog::spdlog)
endif()
