# Compiles through ccache when it is installed (-DCORVANA_CCACHE=OFF to do without).
#
# The same commit built from another clone path hits the cache, as long as the build folder lies
# at the same place relative to the source (inside it, as build-test and build do, under any
# name). A build folder elsewhere (/tmp/b) compiles for itself: the paths ccache hashes are then
# relative ones that hold the clone's own path ("../../work/clone/src/x.cpp"), or absolute
# (the build folder's own files), so it only meets builds laid out the same way.
# What makes the in-tree case hit:
# - CCACHE_BASEDIR=<source root>: ccache turns absolute paths under the source root (-I, the
#   source file, -include of a precompiled header) into paths relative to the build folder, both
#   in what it hashes and in what the compiler sees. __FILE__ is then relative to the build
#   folder ("../tests/app/launch/X.cpp"): corvana_test runs the tests from the build folder so
#   that tests finding their data next to __FILE__ keep working.
# - -fdebug-prefix-map=<build folder>=.: the debug information's compilation folder would be
#   hashed otherwise (ccache maps it the same way before hashing).
# - the compile definitions that hold absolute paths are given to the one source file that uses
#   them, so that only that file misses (platform/base Bundle.cpp, peers/content ContentPeer.cpp,
#   tests/platform/ui RenderTest.cpp).
# - sloppiness pch_defines,time_macros: needed for GCC precompiled headers;
#   include_file_mtime,include_file_ctime: a header made during the build (the precompiled
#   header, protoc's output) does not make the compile uncacheable.
# - inode_cache: the hash of a file is kept by device, inode, size and times, so the tests' 88 MB
#   precompiled header is hashed once rather than by every test source's compile (a cache hit
#   then costs a test source 0.7 CPU-seconds instead of 1.6).
# The cache folder is ccache's own (CCACHE_DIR, ~/.cache/ccache); scripts/test uses it when it is
# there and works without it.
option(CORVANA_CCACHE "Compile through ccache when it is installed" ON)
find_program(CCACHE_PROGRAM ccache)
if(CORVANA_CCACHE AND CCACHE_PROGRAM)
    set(_corvana_launcher
        env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_INODECACHE=true
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_corvana_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_corvana_launcher})
    add_compile_options(-fdebug-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
