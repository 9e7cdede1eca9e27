# Shared build rules: warnings, sanitizers, one static library per subsystem
# folder, one test binary per *_test.cc file.

set(BRENNICK_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
set(BRENNICK_LIBRARIES "" CACHE INTERNAL "")

add_library(brennick_options INTERFACE)
target_compile_options(brennick_options INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 misfires on std::variant/std::optional moves at -O2.
  target_compile_options(brennick_options INTERFACE -Wno-maybe-uninitialized)
endif()

if(BRENNICK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(BRENNICK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT BRENNICK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "BRENNICK_SANITIZE must be empty, address or thread")
endif()
if(BRENNICK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
install(TARGETS brennick_options EXPORT BrennickTargets)

# brennick_library(NAME [DEPS targets...] [PRIVATE_DEPS targets...])
# Collects every .cc below the current folder except tests, benchmarks and
# fuzz targets into the static library brennick_NAME (alias Brennick::NAME),
# then adds one test binary per *_test.cc.
function(brennick_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(sources "")
  set(tests "")
  foreach(src ${all_sources})
    if(src MATCHES "_test\\.cc$")
      list(APPEND tests ${src})
    elseif(NOT src MATCHES "(_bench|_fuzz)\\.cc$" AND NOT src MATCHES "/testdata/")
      list(APPEND sources ${src})
    endif()
  endforeach()
  set(target brennick_${name})
  if(NOT sources)
    # A folder whose first code has not landed yet still gives a library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cc)
    file(WRITE ${stub} "namespace { [[maybe_unused]] int brennick_empty_library; }\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  add_library(Brennick::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name} OUTPUT_NAME brennick_${name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${BRENNICK_ROOT}>
    $<INSTALL_INTERFACE:include/brennick>)
  target_link_libraries(${target} PUBLIC brennick_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(BRENNICK_FUZZ AND name STREQUAL "launcher")
    # Clang 14 cannot emit coverage for coroutines that UBSan also
    # instruments ("Cannot represent a difference across sections"); the
    # launcher's routines are coroutines, so its fuzz build keeps ASan only.
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  set(BRENNICK_LIBRARIES ${BRENNICK_LIBRARIES} ${name} CACHE INTERNAL "")
  install(TARGETS ${target} EXPORT BrennickTargets ARCHIVE DESTINATION lib)
  file(RELATIVE_PATH rel ${BRENNICK_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION include/brennick/${rel}
          FILES_MATCHING PATTERN "*.h" PATTERN "testdata" EXCLUDE)
  if(BRENNICK_TESTS)
    foreach(test ${tests})
      brennick_test(${test} ${target} ${ARG_TEST_DEPS})
    endforeach()
  endif()
endfunction()

# One test binary. A line "// ctest-labels: concurrency no-sanitizer" at the
# top of the file sets its labels.
function(brennick_test src)
  get_filename_component(tname ${src} NAME_WE)
  file(RELATIVE_PATH rel ${BRENNICK_ROOT} ${src})
  string(REGEX REPLACE "[/.]" "_" tname_full ${rel})
  string(REGEX REPLACE "_cc$" "" tname_full ${tname_full})
  file(STRINGS ${src} label_line REGEX "^// ctest-labels:" LIMIT_COUNT 1)
  set(labels "")
  if(label_line)
    string(REGEX REPLACE "^// ctest-labels:[ ]*" "" labels "${label_line}")
    string(REPLACE " " ";" labels "${labels}")
  endif()
  # Sanitizer builds leave out what they never run: no-sanitizer tests
  # everywhere, and all but the concurrency tests under TSan.
  if(NOT BRENNICK_SANITIZE STREQUAL "" AND "no-sanitizer" IN_LIST labels)
    return()
  endif()
  if(BRENNICK_SANITIZE STREQUAL "thread" AND NOT "concurrency" IN_LIST labels)
    return()
  endif()
  # Soaks run in the AddressSanitizer build alone, with its leak check.
  if("soak" IN_LIST labels AND NOT BRENNICK_SANITIZE STREQUAL "address")
    return()
  endif()
  add_executable(${tname_full} ${src})
  target_link_libraries(${tname_full} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main brennick_options)
  target_compile_definitions(${tname_full} PRIVATE
    BRENNICK_SOURCE_DIR="${BRENNICK_ROOT}" BRENNICK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A caller may set BRENNICK_TEST_TIMEOUT (seconds) for a long test.
  set(props TIMEOUT 300)
  if(DEFINED BRENNICK_TEST_TIMEOUT)
    set(props TIMEOUT ${BRENNICK_TEST_TIMEOUT})
  endif()
  if(labels)
    # Several labels travel as one comma-joined label: ctest's -L and -LE
    # match label regexes, so "concurrency,no-sanitizer" answers to both.
    string(REPLACE ";" "," labels "${labels}")
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${tname_full}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Bindgen.cmake)

# brennick_module_host(host [LIBS name...] [ALL_LIBRARIES])
# Makes `host` a program that loads game-logic modules: the libraries named
# (brennick_<name>; ALL_LIBRARIES gives every one of BRENNICK_LIBRARIES) are
# linked whole, between --whole-archive and --no-whole-archive, and exported
# (ENABLE_EXPORTS), so a module links no library and binds to the host's
# single copies. Hosts may be declared before the later folders are added:
# the link step runs at the end of the top-level configure.
function(brennick_module_host host)
  cmake_parse_arguments(ARG "ALL_LIBRARIES" "" "LIBS" ${ARGN})
  set_target_properties(${host} PROPERTIES ENABLE_EXPORTS ON)
  set_property(TARGET ${host} PROPERTY BRENNICK_HOST_LIBS ${ARG_LIBS})
  set_property(TARGET ${host} PROPERTY BRENNICK_HOST_ALL ${ARG_ALL_LIBRARIES})
  get_property(hosts GLOBAL PROPERTY BRENNICK_MODULE_HOSTS)
  if(NOT hosts)
    cmake_language(DEFER DIRECTORY ${BRENNICK_ROOT} CALL brennick_link_module_hosts)
  endif()
  set_property(GLOBAL APPEND PROPERTY BRENNICK_MODULE_HOSTS ${host})
endfunction()

# The deferred link step of every module host. Dependents come first on the
# link line, the order BRENNICK_LIBRARIES holds reversed.
function(brennick_link_module_hosts)
  get_property(hosts GLOBAL PROPERTY BRENNICK_MODULE_HOSTS)
  foreach(host ${hosts})
    get_property(libs TARGET ${host} PROPERTY BRENNICK_HOST_LIBS)
    get_property(all TARGET ${host} PROPERTY BRENNICK_HOST_ALL)
    if(all)
      set(libs ${BRENNICK_LIBRARIES})
    endif()
    set(ordered "")
    foreach(lib ${BRENNICK_LIBRARIES})
      if(lib IN_LIST libs)
        list(PREPEND ordered ${lib})
      endif()
    endforeach()
    foreach(lib ${libs})
      if(NOT lib IN_LIST ordered)
        message(FATAL_ERROR "brennick_module_host(${host}): no library named ${lib}")
      endif()
    endforeach()
    set(files "")
    foreach(lib ${ordered})
      list(APPEND files "$<TARGET_FILE:brennick_${lib}>")
      target_link_libraries(${host} PRIVATE brennick_${lib})
    endforeach()
    target_link_options(${host} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endforeach()
endfunction()
