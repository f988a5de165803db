# Third-party libraries, all from Debian packages (see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# simdjson reads JSON (its numbers are correctly rounded); nlohmann's JSON writes, bridges and
# reads what simdjson refuses (integers beyond 64 bits, and the place of an error).
find_package(simdjson 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(CLI11 REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
# libjpeg-turbo: its header only; the library is loaded on first use (gfx/LibTurboJpeg.cpp).
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_package(CURL REQUIRED)
# The libcurl the network code loads: the one scripts/build-libcurl built for the installed
# headers (HTTP and HTTPS over OpenSSL only), else the system's.
set(CORVANA_LIBCURL "" CACHE FILEPATH
    "libcurl the application loads (empty: scripts/build-libcurl's, else the system's)")
set(CORVANA_LIBCURL_PATH "${CORVANA_LIBCURL}")
if(NOT CORVANA_LIBCURL_PATH)
    set(_corvana_built_libcurl "")
    execute_process(COMMAND sh "${CMAKE_SOURCE_DIR}/scripts/build-libcurl" --path
        OUTPUT_VARIABLE _corvana_built_libcurl OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _corvana_result ERROR_QUIET)
    if(_corvana_result EQUAL 0 AND EXISTS "${_corvana_built_libcurl}")
        set(CORVANA_LIBCURL_PATH "${_corvana_built_libcurl}")
    endif()
endif()
if(NOT CORVANA_LIBCURL_PATH)
    message(NOTICE "libcurl: none built (scripts/build-libcurl); the system's libcurl.so.4 is loaded")
endif()
find_package(OpenSSL REQUIRED)
# Nettle: its hashes (platform/base Digest.cpp), linked from its static archive: only the hash
# functions come in, with nothing for the loader to open or relocate at a launch.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
find_library(CORVANA_NETTLE_ARCHIVE NAMES libnettle.a HINTS ${NETTLE_LIBRARY_DIRS} REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(SQLiteCpp REQUIRED)
find_package(Protobuf REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# ISA-L: the fast PNG form's deflate.
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
# HTML and CSS layout for ui::WebView (its own package config; links gumbo).
find_package(litehtml REQUIRED)

# Duktape for the CRM offers' content scripts. Debian's shared library is built without the
# execution time-out hook, so the engine is compiled here from the package's own source with the
# interrupt counter and a time-out check that calls corvana_duktape_timed_out(heap udata).
pkg_check_modules(DUKTAPE REQUIRED duktape)
find_path(DUKTAPE_SOURCE_DIR duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)
set(duktape_gen ${CMAKE_BINARY_DIR}/duktape)
file(READ ${DUKTAPE_SOURCE_DIR}/duk_config.h duktape_config)
string(REPLACE "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER"
    duktape_config "${duktape_config}")
string(REPLACE "#undef DUK_USE_EXEC_TIMEOUT_CHECK"
    "#if defined(__cplusplus)\nextern \"C\"\n#endif\nduk_bool_t corvana_duktape_timed_out(void *udata);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) corvana_duktape_timed_out((udata))"
    duktape_config "${duktape_config}")
file(WRITE ${duktape_gen}/duk_config.h.new "${duktape_config}")
configure_file(${duktape_gen}/duk_config.h.new ${duktape_gen}/duk_config.h COPYONLY)
configure_file(${DUKTAPE_SOURCE_DIR}/duktape.h ${duktape_gen}/duktape.h COPYONLY)
# The time-out is also checked every 1024 steps of the regular-expression matcher (which never
# reaches the bytecode interrupt) and every 16 k bytecode instructions instead of 256 k.
file(READ ${DUKTAPE_SOURCE_DIR}/duktape.c duktape_source)
set(duktape_regexp_step "\t\tre_ctx->steps_count++;\n")
string(FIND "${duktape_source}" "${duktape_regexp_step}" duktape_at)
string(FIND "${duktape_source}" "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)" duktape_ctr_at)
if(duktape_at EQUAL -1 OR duktape_ctr_at EQUAL -1)
    message(FATAL_ERROR "duktape.c: the places of the time-out checks were not found")
endif()
string(REPLACE "${duktape_regexp_step}"
    "${duktape_regexp_step}\t\tif ((re_ctx->steps_count & 0x3ffU) == 0U && DUK_USE_EXEC_TIMEOUT_CHECK(re_ctx->thr->heap->heap_udata)) {\n\t\t\tre_ctx->thr->interrupt_counter = 0;\n\t\t\tDUK_ERROR_RANGE(re_ctx->thr, \"execution timeout\");\n\t\t\tDUK_WO_NORETURN(return NULL;);\n\t\t}\n"
    duktape_source "${duktape_source}")
string(REPLACE "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)"
    "#define DUK_HTHREAD_INTCTR_DEFAULT (16L * 1024L)" duktape_source "${duktape_source}")
file(WRITE ${duktape_gen}/duktape.c.new "${duktape_source}")
configure_file(${duktape_gen}/duktape.c.new ${duktape_gen}/duktape.c COPYONLY)
add_library(corvana_duktape STATIC ${duktape_gen}/duktape.c)
target_include_directories(corvana_duktape SYSTEM PUBLIC ${duktape_gen})
target_compile_options(corvana_duktape PRIVATE -w -fno-sanitize=undefined)
target_link_libraries(corvana_duktape PUBLIC m)
include(StaticLibraries)
