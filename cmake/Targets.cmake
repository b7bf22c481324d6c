# Targets are made from the folders design.md lists: every source file in a folder
# belongs to its target, so adding a module needs no change here.

set(VEXO_LIBRARIES "")

function(vexo_sources out)
  set(files "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vexo_library(name folder... [ONLY file...] [EXCLUDE path...]): the sources of the folders,
# only the files named (when ONLY is given), less the files and folders excluded; paths from
# the top of the tree.
function(vexo_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ONLY;EXCLUDE")
  vexo_sources(found ${arg_UNPARSED_ARGUMENTS})
  set(files "")
  foreach(file ${found})
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${file})
    set(keep TRUE)
    if(arg_ONLY AND NOT path IN_LIST arg_ONLY)
      set(keep FALSE)
    endif()
    foreach(excluded ${arg_EXCLUDE})
      if(path STREQUAL excluded OR path MATCHES "^${excluded}/")
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND files ${file})
    endif()
  endforeach()
  set(includes "")
  foreach(dir ${arg_UNPARSED_ARGUMENTS})
    list(APPEND includes ${CMAKE_SOURCE_DIR}/${dir})
  endforeach()
  if(files)
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${includes} ${CMAKE_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${includes} ${CMAKE_SOURCE_DIR})
  endif()
  set(VEXO_LIBRARIES ${VEXO_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()

# Links a library, whether it has sources yet or is still an empty interface.
function(vexo_link name scope)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} ${scope} ${ARGN})
  endif()
endfunction()

function(vexo_program name dir)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(files)
    add_executable(${name} ${files})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeExtras.cmake)
      include(${CMAKE_SOURCE_DIR}/${dir}/CMakeExtras.cmake)
    endif()
  endif()
endfunction()

# An application folder: its main.cpp alone makes the program; every other source file
# there makes a library that the program and the tests link.
function(vexo_application name library dir)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  if(NOT files)
    return()
  endif()
  add_library(${library} STATIC ${files})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC ${ARGN})
  set(VEXO_LIBRARIES ${VEXO_LIBRARIES} ${library} PARENT_SCOPE)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    add_executable(${name} ${CMAKE_SOURCE_DIR}/${dir}/main.cpp)
    target_link_libraries(${name} PRIVATE ${library})
  endif()
endfunction()

# Headless settings for every test: a real GL context without a display, a silent audio device;
# warnings reach stderr as well as the log, where the tests read them.
set(VEXO_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen
  ALSOFT_DRIVERS=null
  VEXO_DEBUG=1
  XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/run
  XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config
  XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data)

# Suites that open the OpenGL driver: the software renderer leaves allocations behind
# when it is unloaded at exit, so the leak checker is off for them alone.
set(VEXO_GL_SUITES containers data_frontend display engine_core frontend game gl_calls hud images input lwlib_device movie platform_ui reader scene xdisplay)
set(VEXO_GL_FUZZERS fuzz_font)

function(vexo_tests)
  if(NOT GTest_FOUND)
    message(WARNING "GoogleTest not found: no tests are built")
    return()
  endif()
  include(GoogleTest)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home/run ${CMAKE_BINARY_DIR}/test-home/config ${CMAKE_BINARY_DIR}/test-home/data)
  if(TARGET makedata)
    # The stock data set, written once before the suites that read it.
    add_test(NAME stock_data COMMAND makedata ${CMAKE_BINARY_DIR}/stage)
    set_tests_properties(stock_data PROPERTIES FIXTURES_SETUP stockdata)
  endif()
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${dirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(component ${dir} NAME)
    file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT files)
      continue()
    endif()
    set(target test_${component})
    # Every suite runs in a home folder of its own (tests/common/TestHome.cpp).
    add_executable(${target} ${files} ${CMAKE_SOURCE_DIR}/tests/common/TestHome.cpp)
    target_include_directories(${target} PRIVATE ${dir} ${CMAKE_SOURCE_DIR}/tests)
    vexo_links_of(${target} links)
    target_link_libraries(${target} PRIVATE ${links} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE
      VEXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      VEXO_BINARY_DIR="${CMAKE_BINARY_DIR}"
      VEXO_STAGE_DIR="${CMAKE_BINARY_DIR}/stage"
      VEXO_FIXTURE_DIR="${dir}/fixtures")
    if(TARGET makedata)
      add_dependencies(${target} makedata)
    endif()
    if(TARGET vexo)
      add_dependencies(${target} vexo)  # the game suite runs the program itself
    endif()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES FIXTURES_REQUIRED stockdata)
    # The environment is a list, which the discovery script would split into separate
    # properties; it is set on the discovered tests by a file that CTest reads after them.
    set(environment ${VEXO_TEST_ENVIRONMENT})
    if(component IN_LIST VEXO_GL_SUITES)
      list(APPEND environment "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set(environment_file ${CMAKE_BINARY_DIR}/${target}_environment.cmake)
    file(WRITE ${environment_file}
      "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
  endforeach()
endfunction()

function(vexo_benchmarks)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
  foreach(src ${files})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_include_directories(${stem} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
    vexo_links_of(${stem} links)
    target_link_libraries(${stem} PRIVATE ${links} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${stem} PRIVATE VEXO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEXO_STAGE_DIR="${CMAKE_BINARY_DIR}/stage")
  endforeach()
endfunction()

# Fuzz targets: with clang and VEXO_FUZZ, libFuzzer drives them; otherwise a small
# driver replays the files given on its command line (the seed corpus in CTest).
function(vexo_fuzzers)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
  set(replayer "")
  foreach(src ${files})
    get_filename_component(stem ${src} NAME_WE)
    if(VEXO_FUZZ)
      add_executable(${stem} ${src})
      target_compile_options(${stem} PRIVATE -fsanitize=fuzzer)
      target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
    else()
      add_executable(${stem} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
      # Every fuzz target replays its seed corpus as an ordinary test.
      add_test(NAME ${stem}_corpus COMMAND ${stem} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${stem})
      set(environment ${VEXO_TEST_ENVIRONMENT})
      if(stem IN_LIST VEXO_GL_FUZZERS)
        list(APPEND environment "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
      endif()
      set_tests_properties(${stem}_corpus PROPERTIES ENVIRONMENT "${environment}")
      set(replayer ${stem})
    endif()
    vexo_links_of(${stem} links)
    target_link_libraries(${stem} PRIVATE ${links})
  endforeach()
  if(replayer)
    # The replay driver fails, with exit code 1, when it finds no input to replay: in an
    # empty folder, at a missing path, and with no path at all.
    set(empty ${CMAKE_BINARY_DIR}/fuzz-empty-corpus)
    file(MAKE_DIRECTORY ${empty})
    add_test(NAME fuzz_replay_fails_without_input
      COMMAND sh -c "for a in \"$2\" \"$2/missing\"; do \"$1\" \"$a\"; test $? -eq 1 || exit 1; done; \"$1\"; test $? -eq 1"
              sh $<TARGET_FILE:${replayer}> ${empty})
    set_tests_properties(fuzz_replay_fails_without_input PROPERTIES ENVIRONMENT "${VEXO_TEST_ENVIRONMENT}")
  endif()
endfunction()

# The libraries a test suite, benchmark or fuzz target links: VEXO_LINKS_<target> when the
# top file sets it, else every library.
function(vexo_links_of target out)
  if(DEFINED VEXO_LINKS_${target})
    set(${out} ${VEXO_LINKS_${target}} PARENT_SCOPE)
  else()
    set(${out} ${VEXO_LIBRARIES} PARENT_SCOPE)
  endif()
endfunction()

# Fails when a binary needs SDL, OpenGL or OpenAL (ldd), or a static library refers to any
# of their functions (nm): the binaries and archives given stand apart from display and sound.
function(vexo_check_no_display name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BINARIES;ARCHIVES")
  set(binaries "")
  foreach(target ${arg_BINARIES})
    if(TARGET ${target})
      list(APPEND binaries $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  set(archives "")
  foreach(target ${arg_ARCHIVES})
    list(APPEND archives $<TARGET_FILE:${target}>)
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DBINARIES=${binaries}" "-DARCHIVES=${archives}"
                                -P ${CMAKE_SOURCE_DIR}/cmake/CheckNoDisplay.cmake)
endfunction()
