# Shared helpers for the project's targets.

# Warnings are errors in our own code; system headers come in as SYSTEM includes.
function(calyxo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  # GCC 12 reports overlaps and out-of-bounds reads inside its own std::string and shared_ptr code
  # once it inlines them at -O2 and above (fixed in GCC 13); the sanitized debug build checks
  # those accesses for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
      AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-array-bounds>)
    # The thread-sanitized build optimises too (-O1), where GCC 12 also reports std::optional's
    # string as maybe uninitialised when it inlines the copy; every other build keeps the warning.
    if(CALYXO_TSAN)
      target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds
        -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()

# calyxo_library(NAME [STATIC] SOURCES ... [DEPS ...] [SYSTEM_DEPS ...])
# A library whose public include root is src/, so headers read as "platform/foundation/RunLoop.h".
# It is static unless BUILD_SHARED_LIBS is on (the sanitized test builds, where a hundred test
# programs would otherwise each carry their own copy of the application); STATIC keeps it static
# in every build.
function(calyxo_library name)
  cmake_parse_arguments(arg "STATIC" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(arg_STATIC)
    add_library(${name} STATIC ${arg_SOURCES})
  else()
    add_library(${name} ${arg_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_DEPS})
  foreach(dep ${arg_SYSTEM_DEPS})
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
  calyxo_warnings(${name})
endfunction()

# calyxo_pkg(VAR module...) makes an imported target PkgConfig::VAR whose headers are SYSTEM.
macro(calyxo_pkg var)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${ARGN})
  endif()
endmacro()

# The music library the fixture server serves in tests, generated once per test run by the
# ctest fixture `test-library` (tests/tools). Tests that use it say FIXTURES test-library.
set(CALYXO_TEST_LIBRARY_DIR ${PROJECT_BINARY_DIR}/test-library)

# calyxo_add_tests(LABEL label LIBS ... SOURCES file... [ENVIRONMENT ...] [TIMEOUT s] [LAUNCHER cmd]
#                  [FIXTURES name])
# One executable per test file; every test case becomes its own ctest test (its own process),
# labelled after its folder so one area runs alone with `ctest -L label`. LAUNCHER wraps both the
# discovery and every run of the program (for tests that need a private service around them).
# FIXTURES names the ctest fixture the cases need (its setup runs first, also when only this
# label runs).
function(calyxo_add_tests)
  cmake_parse_arguments(arg "" "LABEL;TIMEOUT;LAUNCHER;FIXTURES" "LIBS;SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  # The thread sanitizer slows the program several times over, so its tests speed time up less
  # than the others do: the program's own time-outs and pacing keep their real-time margins.
  if(CALYXO_TSAN)
    list(TRANSFORM arg_ENVIRONMENT REPLACE "^CALYXO_TIME_SCALE=20$" "CALYXO_TIME_SCALE=5")
  endif()
  set(fixture_properties)
  if(arg_FIXTURES)
    set(fixture_properties FIXTURES_REQUIRED ${arg_FIXTURES})
  endif()
  foreach(src ${arg_SOURCES})
    get_filename_component(base ${src} NAME_WE)
    string(REPLACE "." "_" prefix ${arg_LABEL})
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${arg_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    calyxo_warnings(${exe})
    # The environment travels as a launcher (cmake -E env ...), because a list-valued ENVIRONMENT
    # does not survive gtest_discover_tests' PROPERTIES; it applies to discovery and every run.
    set(launch ${CMAKE_COMMAND} -E env LANG=C.UTF-8 ${arg_ENVIRONMENT})
    if(arg_LAUNCHER)
      list(APPEND launch ${arg_LAUNCHER})
    endif()
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${launch}")
    set_property(GLOBAL APPEND PROPERTY CALYXO_TEST_PROGRAMS "${arg_LABEL}=${exe}")
    gtest_discover_tests(${exe}
      TEST_PREFIX "${arg_LABEL}."
      PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${fixture_properties}
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# calyxo_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program named NAME_bench.
function(calyxo_add_bench name)
  cmake_parse_arguments(arg "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name}_bench ${arg_SOURCES})
  target_link_libraries(${name}_bench PRIVATE ${arg_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name}_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  set_target_properties(${name}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  calyxo_warnings(${name}_bench)
endfunction()
