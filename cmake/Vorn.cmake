# Build helpers shared by every part of the tree.
#
# The stage is the tree of installed files, laid out at the paths the suite
# uses on a real machine (usr/lib/vorn/bin, usr/bin, ...). The test sandbox
# copies it onto its private root before each test, so programs run from
# their real paths.
set(VORN_STAGE ${CMAKE_BINARY_DIR}/stage)
set(VORN_SANDBOX ${CMAKE_BINARY_DIR}/vornsandbox)
set(VORN_TESTHOST ${CMAKE_BINARY_DIR}/vorn-testhost)
set(VORN_SANDBOX_BASE ${CMAKE_BINARY_DIR}/sandboxes)
file(MAKE_DIRECTORY ${VORN_STAGE} ${VORN_SANDBOX_BASE})
configure_file(${CMAKE_SOURCE_DIR}/tests/sandbox/vornsandbox.in ${VORN_SANDBOX} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_SOURCE_DIR}/tests/sandbox/vorn-testhost.in ${VORN_TESTHOST} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# vorn_program(<target> [DEST <dir below />] [NAMES <name>...])
# Stages a built program under each of its installed names (default: the
# target's name in usr/lib/vorn/bin) and installs it there. The target
# "programs" builds every program staged so (the suite and the stand-ins of
# outside programs), without the tests.
function(vorn_program target)
  set_property(GLOBAL APPEND PROPERTY VORN_PROGRAMS ${target})
  cmake_parse_arguments(P "" "DEST" "NAMES" ${ARGN})
  if(NOT P_DEST)
    set(P_DEST usr/lib/vorn/bin)
  endif()
  if(NOT P_NAMES)
    set(P_NAMES ${target})
  endif()
  foreach(name IN LISTS P_NAMES)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VORN_STAGE}/${P_DEST}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${VORN_STAGE}/${P_DEST}/${name}
      VERBATIM)
    install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION /${P_DEST} RENAME ${name})
  endforeach()
endfunction()

# vorn_stage_file(<source file> DEST <dir below /> [NAME <name>] [PROGRAM])
# Stages a file of the source tree (a script, a template) at its installed path.
function(vorn_stage_file src)
  cmake_parse_arguments(P "PROGRAM" "DEST;NAME" "" ${ARGN})
  get_filename_component(abs ${src} ABSOLUTE)
  if(NOT P_NAME)
    get_filename_component(P_NAME ${src} NAME)
  endif()
  file(MAKE_DIRECTORY ${VORN_STAGE}/${P_DEST})
  if(P_PROGRAM)
    file(COPY ${abs} DESTINATION ${VORN_STAGE}/${P_DEST}
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    install(PROGRAMS ${abs} DESTINATION /${P_DEST} RENAME ${P_NAME})
  else()
    file(COPY ${abs} DESTINATION ${VORN_STAGE}/${P_DEST})
    install(FILES ${abs} DESTINATION /${P_DEST} RENAME ${P_NAME})
  endif()
  get_filename_component(base ${src} NAME)
  if(NOT base STREQUAL P_NAME)
    file(RENAME ${VORN_STAGE}/${P_DEST}/${base} ${VORN_STAGE}/${P_DEST}/${P_NAME})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
endfunction()

# vorn_gtest(<target> SOURCES <src>... [LIBS <lib>...] [DEPENDS <target>...])
# A GoogleTest program whose every test case runs in a sandbox of its own.
# DEPENDS names the programs the tests run, so they are built (and staged)
# before the tests.
function(vorn_gtest target)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS} vorn_sandbox_guard vorn_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(P_DEPENDS)
    add_dependencies(${target} ${P_DEPENDS})
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${VORN_SANDBOX})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# vorn_script_test(<name> <script> [DEPENDS <target>...])
# An end-to-end test: a bash script run in a sandbox of its own, with the
# built programs installed at their real paths. The script finds the source
# tree in VORN_SOURCE_DIR and the build tree in VORN_BINARY_DIR.
function(vorn_script_test name script)
  get_filename_component(abs ${script} ABSOLUTE)
  add_test(NAME ${name} COMMAND ${VORN_SANDBOX} /bin/bash ${abs})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "VORN_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORN_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# vorn_add_subdirs(): adds every immediate subfolder that has a
# CMakeLists.txt, so that parts of a folder can be added independently.
macro(vorn_add_subdirs)
  file(GLOB _vorn_subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _vorn_subdirs)
  foreach(_vorn_dir IN LISTS _vorn_subdirs)
    if(IS_DIRECTORY ${_vorn_dir} AND EXISTS ${_vorn_dir}/CMakeLists.txt)
      add_subdirectory(${_vorn_dir})
    endif()
  endforeach()
endmacro()

# vorn_library(<name> [DEPS <target>...]): the library part in the current
# folder, built from every .cpp file in it; its headers are included as
# "<folder>/<header>.h" (the folder holding the part, lib/ or ui/, is on the
# include path).
function(vorn_library name)
  cmake_parse_arguments(P "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)  # a part whose code is still to come
    set(scope INTERFACE)
  endif()
  get_filename_component(root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} ${scope} ${root})
  if(P_DEPS)
    target_link_libraries(${name} ${scope} ${P_DEPS})
  endif()
endfunction()
