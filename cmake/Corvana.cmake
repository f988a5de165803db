# The libraries, the peers and the programs compile their sources a few to a file: most of a
# source's compile is spent on the headers it shares with its neighbours, which a batch parses
# once. No two sources of one target may define the same name, even in anonymous namespaces or
# as static functions: give a helper a name of its own. A source with compile definitions or
# options of its own is compiled alone.
option(CORVANA_UNITY "Compile the libraries, peers and programs in batches of sources" ON)
set(CORVANA_UNITY_BATCH 24 CACHE STRING "Sources compiled together (CORVANA_UNITY)")

# Replaces the sources in <list_var> by batch files of up to <size> sources each, written in
# <target>-batches of the current build folder. The batch files include the sources by paths
# relative to themselves, not absolute ones as CMake's own unity build writes, so that they read
# the same in every clone and hit ccache from a clone at another path (cmake/Ccache.cmake). A file
# is rewritten only when its text changes. A source with compile definitions or options of its
# own, one marked SKIP_UNITY_BUILD_INCLUSION, a generated one and anything but a .cpp compile
# alone.
function(_corvana_batches target list_var size)
    set(alone "")
    set(batched "")
    foreach(source ${${list_var}})
        get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
        get_source_file_property(options ${source} COMPILE_OPTIONS)
        get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(generated ${source} GENERATED)
        if(definitions OR options OR skip OR generated OR NOT source MATCHES "\\.cpp$")
            list(APPEND alone ${source})
        else()
            list(APPEND batched ${source})
        endif()
    endforeach()
    set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-batches)
    set(files "")
    set(text "")
    set(count 0)
    list(LENGTH batched remaining)
    # As many batches as the size asks, filled evenly: 25 sources make batches of 13 and 12.
    if(remaining GREATER 0)
        math(EXPR batches "(${remaining} + ${size} - 1) / ${size}")
        math(EXPR size "(${remaining} + ${batches} - 1) / ${batches}")
    endif()
    foreach(source ${batched})
        file(RELATIVE_PATH relative ${batch_dir} ${source})
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR remaining "${remaining} - 1")
        if(count EQUAL size OR remaining EQUAL 0)
            list(LENGTH files index)
            set(file ${batch_dir}/batch_${index}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
            list(APPEND files ${file})
            set(text "")
            set(count 0)
        endif()
    endforeach()
    # The sources stay in the target for IDEs and the dependency scan, compiled only in batches.
    set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
    set(${list_var} ${files} ${alone} ${batched} PARENT_SCOPE)
endfunction()

# Batches a target's sources; called at the end of its folder, so that the source properties set
# after the target (definitions, SKIP_UNITY_BUILD_INCLUSION) are seen.
function(_corvana_batch_target target)
    get_target_property(sources ${target} SOURCES)
    set(absolute "")
    foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND absolute ${path})
    endforeach()
    _corvana_batches(${target} absolute ${CORVANA_UNITY_BATCH})
    set_property(TARGET ${target} PROPERTY SOURCES ${absolute})
endfunction()

# corvana_unity(<target>): batches the target's sources when CORVANA_UNITY is on.
function(corvana_unity target)
    if(CORVANA_UNITY)
        # A deferred call's arguments are read when it runs: give it the name itself.
        cmake_language(EVAL CODE "cmake_language(DEFER CALL _corvana_batch_target [[${target}]])")
        # A class of a source that holds a type of its anonymous namespace: in a batch the source
        # is an included file, which GCC warns about.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# corvana_library(<target> [DEPS ...])
# Builds every .cpp of the calling folder into a static library; headers are included
# from the source root ("platform/base/Value.h").
function(corvana_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    corvana_unity(${target})
endfunction()

# The test executables' precompiled header: "shared" (one, built once for all of them),
# "target" (one per test executable) or "off".
set(CORVANA_TEST_PCH shared CACHE STRING "Precompiled header of the tests: shared, target or off")
set(CORVANA_TEST_PCH_HEADERS <gtest/gtest.h> <functional> <memory> <string> <vector>)

# Test executables marked UNITY compile their sources a few to a file: each test source pays about
# two CPU-seconds for loading the precompiled header and as much again for the project's headers,
# which such a batch pays once. Their sources must not define the same name twice, even in
# anonymous namespaces. A source with compile definitions of its own (set before corvana_test)
# compiles alone.
option(CORVANA_TEST_UNITY "Compile the test executables marked UNITY in batches of sources" ON)
set(CORVANA_TEST_UNITY_BATCH 24 CACHE STRING "Test sources compiled together (CORVANA_TEST_UNITY)")

# What a test entry adds to the sanitizer environment when it runs a test binary in part (one test,
# a filter): the registration of the binary's globals is left out, as corvana_test says below.
set(_corvana_asan_env "ASAN_OPTIONS=path_list_append:report_globals=0")

# corvana_sanitizer_options(<folder>)
# Adds cmake/SanitizerOptions.cpp (the AddressSanitizer runtime's default options) to every
# executable made in the folder and below it: the top folder calls it once all targets exist.
function(corvana_sanitizer_options dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        corvana_sanitizer_options(${subdir})
    endforeach()
endfunction()

# corvana_test(<target> [UNITY] [WHOLE_TIMEOUT <seconds>] [WHOLE_FILTER <gtest filter>] [DEPS ...])
# One test executable per library from every .cpp of the calling folder; each test runs in its
# own process with a fresh application home, and the whole binary once more in one process
# (tests/support gives every test a fresh start). Tests run in the build folder: with ccache's
# base folder (cmake/Ccache.cmake) __FILE__ is a path relative to it.
function(corvana_test target)
    cmake_parse_arguments(ARG "UNITY" "WHOLE_TIMEOUT;WHOLE_FILTER" "DEPS" ${ARGN})
    if(NOT ARG_WHOLE_TIMEOUT)
        set(ARG_WHOLE_TIMEOUT 900)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    list(APPEND sources ${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp)
    if(ARG_UNITY AND CORVANA_TEST_UNITY)
        _corvana_batches(${target} sources ${CORVANA_TEST_UNITY_BATCH})
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE test_support ${ARG_DEPS})
    if(CORVANA_TEST_PCH STREQUAL "shared")
        target_precompile_headers(${target} REUSE_FROM test_support)
    elseif(CORVANA_TEST_PCH STREQUAL "target")
        target_precompile_headers(${target} PRIVATE ${CORVANA_TEST_PCH_HEADERS})
    endif()
    if(ARG_UNITY AND CORVANA_TEST_UNITY)
        # A fixture in an anonymous namespace is a base of its tests; in a batch the test source
        # is an included file, which GCC warns about.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
    # A test alone in its process skips the leak check at its exit, which scans the sanitized
    # binary's whole data segment (a third of such a process's CPU time): the whole-binary run
    # below checks every test for leaks.
    # It also leaves out the registration of the binary's globals (report_globals=0), about a
    # third of such a process's start (with GCC, which registers every UndefinedBehaviorSanitizer
    # check site's data as a global, two thirds). The whole-binary run checks every test's
    # accesses to globals. The programs a test starts inherit both
    # (tests/support/ChildProcess.h): the whole-binary run checks them fully.
    # Entries of value-parameterized tests keep their case names alone (NO_PRETTY_VALUES): a value
    # printed as bytes carries addresses, which would rename the entry with every build.
    set(each_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set(each_test_properties ENVIRONMENT "LSAN_OPTIONS=detect_leaks=0"
        ENVIRONMENT_MODIFICATION "${_corvana_asan_env}")
    # End-to-end tests (processes of the real programs, each for tens of seconds) start before
    # the others in a parallel run from a clean build, which has no timings of its own yet; on a
    # loaded machine they take minutes.
    set(end_to_end "")
    foreach(source ${sources})
        file(STRINGS ${source} found REGEX "^TEST(_F)?\\([A-Za-z]*EndToEnd," LIMIT_COUNT 1)
        if(found)
            set(end_to_end "*EndToEnd.*")
        endif()
    endforeach()
    if(end_to_end)
        gtest_discover_tests(${target} ${each_test} TEST_FILTER ${end_to_end}
            PROPERTIES ${each_test_properties} TIMEOUT 300 COST 100)
        gtest_discover_tests(${target} ${each_test} TEST_FILTER -${end_to_end}
            PROPERTIES ${each_test_properties} TIMEOUT 120)
    else()
        gtest_discover_tests(${target} ${each_test} PROPERTIES ${each_test_properties} TIMEOUT 120)
    endif()
    # The whole binary in one process, in a new order each run: tests must not lean on each other.
    # WHOLE_FILTER leaves out entries that repeat another's code paths at a high cost (the
    # screen walk in languages other than English), which still run in their own entries.
    set(whole_filter "")
    if(ARG_WHOLE_FILTER)
        set(whole_filter "--gtest_filter=${ARG_WHOLE_FILTER}")
    endif()
    add_test(NAME ${target}.whole COMMAND ${target} --gtest_shuffle --gtest_brief=1 ${whole_filter}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    # The whole-binary runs are the longest entries: a high cost starts them first, so that a
    # parallel run does not end waiting on one of them (ctest's own figures take over later).
    set_tests_properties(${target}.whole PROPERTIES TIMEOUT ${ARG_WHOLE_TIMEOUT} LABELS whole
        COST 1000)
endfunction()

# corvana_fuzzer(<name> <source> [DEPS ...])
# <source> defines LLVMFuzzerTestOneInput. With CORVANA_FUZZ: the libFuzzer executable <name>
# (scripts/fuzz runs it). With the tests: <name>_replay, which runs the source's corpus
# (fuzz/corpus/<name>/ beside it: seeds, and every input that once failed) under the test
# build's sanitizers, as the ctest Fuzz.<name>.
function(corvana_fuzzer name source)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    get_filename_component(source_dir ${source} DIRECTORY)
    if(NOT IS_ABSOLUTE ${source_dir})
        set(source_dir ${CMAKE_CURRENT_SOURCE_DIR}/${source_dir})
    endif()
    if(CORVANA_FUZZ)
        add_executable(${name} ${source})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    elseif(CORVANA_BUILD_TESTS)
        add_executable(${name}_replay ${source} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
        target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
        add_test(NAME Fuzz.${name} COMMAND ${name}_replay ${source_dir}/corpus/${name})
        set_tests_properties(Fuzz.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    endif()
endfunction()

# corvana_benchmark(<target> <source> [DEPS ...])
function(corvana_benchmark target source)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    foreach(dep ${ARG_DEPS})
        if(NOT TARGET ${dep})
            message(STATUS "skipping ${target}: ${dep} is not built")
            return()
        endif()
    endforeach()
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE benchmark::benchmark_main ${ARG_DEPS})
endfunction()
