# Checks, before anything else is configured, that the programs and files
# the build and the tests use are there, and names the Debian package of
# each one that is not. The table is the one scripts/deps installs from:
# one package a line, then programs (looked up on PATH) or absolute paths.
#
# VORN_DEPS_TABLE may name another file holding such a table; the check
# also runs alone: cmake -DVORN_DEPS_TABLE=FILE -P cmake/Deps.cmake

if(NOT DEFINED VORN_DEPS_TABLE)
  set(VORN_DEPS_TABLE ${CMAKE_CURRENT_LIST_DIR}/../scripts/deps)
endif()

function(vorn_check_deps table)
  file(STRINGS ${table} lines)
  set(inside FALSE)
  set(missing "")
  set(packages "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^# BEGIN PACKAGES")
      set(inside TRUE)
      continue()
    elseif(line MATCHES "^# END PACKAGES")
      break()
    endif()
    if(NOT inside OR line MATCHES "^#" OR line MATCHES "^[ \t]*$")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words package)
    foreach(what IN LISTS words)
      if(IS_ABSOLUTE "${what}")
        if(NOT EXISTS "${what}")
          list(APPEND missing "  ${what} (package ${package})")
          list(APPEND packages ${package})
        endif()
      else()
        # Not cached: a program installed after a failed configure is
        # found by the next one.
        unset(vorn_dep_path)
        find_program(vorn_dep_path NAMES ${what} PATHS /usr/sbin /sbin NO_CACHE)
        if(NOT vorn_dep_path)
          list(APPEND missing "  program ${what} (package ${package})")
          list(APPEND packages ${package})
        endif()
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES packages)
    list(JOIN missing "\n" missing)
    list(JOIN packages " " packages)
    message(FATAL_ERROR "Missing what the build and the tests need:\n${missing}\n"
                        "Install with scripts/deps as root (apt-get install ${packages}).")
  endif()
endfunction()

vorn_check_deps(${VORN_DEPS_TABLE})
