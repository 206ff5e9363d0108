# Helpers shared by the layer libraries, tests and fuzz targets.

# A fuzzing build instruments all code (the layer libraries too), so that
# libFuzzer sees coverage inside the parsers and the sanitizers check them.
if(QUORL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings on and treated as errors for the project's own code; source paths in
# __FILE__ (and so in log lines) are relative to the source tree, also when a
# compiler launcher (ccache with a base folder) hands the compiler paths relative to
# the build folder.
file(RELATIVE_PATH QUORL_SOURCE_FROM_BUILD "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" QUORL_SOURCE_FROM_BUILD "${QUORL_SOURCE_FROM_BUILD}")
function(quorl_project_code target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Werror -Wno-unused-parameter
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
  if(QUORL_SOURCE_FROM_BUILD AND NOT IS_ABSOLUTE "${QUORL_SOURCE_FROM_BUILD}")
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${QUORL_SOURCE_FROM_BUILD}/=")
  endif()
endfunction()

# A layer library made of every .cc file directly in DIR (plus the listed extra
# directories). Layers with no sources yet become interface libraries.
function(quorl_add_layer name)
  cmake_parse_arguments(L "" "DIR" "EXTRA_DIRS;PUBLIC_LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(d ${L_DIR} ${L_EXTRA_DIRS})
    file(GLOB found CONFIGURE_DEPENDS "${d}/*.cc" "${d}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS})
    quorl_project_code(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
  endif()
endfunction()

# A GoogleTest executable whose tests CTest discovers one by one.
#   quorl_add_gtest(NAME name SOURCES ... LIBS ... [LABELS e2e] [TIMEOUT s])
function(quorl_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QUORL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  quorl_project_code(${T_NAME})
  set(labels unit)
  if(T_LABELS)
    set(labels ${T_LABELS})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT})
endfunction()

# A fuzz target: tests/fuzz/<name>.cc defines LLVMFuzzerTestOneInput. With
# QUORL_FUZZ it links libFuzzer; otherwise it is a replay program that CTest runs
# over the seed corpus tests/fuzz/corpus/<name>/, so every seed stays a regression test.
function(quorl_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/tests/fuzz/${name}.cc)
  if(QUORL_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(fuzz_${name} ${src} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cc)
    add_test(NAME fuzz_replay_${name}
      COMMAND fuzz_${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS unit TIMEOUT 120)
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  quorl_project_code(fuzz_${name})
endfunction()
