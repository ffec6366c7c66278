# The programs the tests run, gathered as the tests are declared, so that a build can ask for just
# those: target cardhall_tests builds every program that some test runs (and, through their own
# dependencies, whatever they start), cardhall_tests_<label> those of the tests with that label
# (the thread-sanitized build runs the "threads" tests and builds cardhall_tests_threads).
#
# Tests keep being declared the usual way, with add_test and gtest_discover_tests: both are wrapped
# here to note the programs and labels, then do what they always do. Include after GoogleTest.

# Notes TARGETS as run by a test with LABELS.
function(_cardhall_note_test_programs targets labels)
  set_property(GLOBAL APPEND PROPERTY CARDHALL_TEST_PROGRAMS ${targets})
  foreach(label IN LISTS labels)
    set_property(GLOBAL APPEND PROPERTY CARDHALL_TEST_LABELS ${label})
    set_property(GLOBAL APPEND PROPERTY CARDHALL_TEST_PROGRAMS_${label} ${targets})
  endforeach()
endfunction()

# Run at the end of the test's folder, when set_tests_properties has given the test its labels.
function(_cardhall_note_added_test name targets)
  get_test_property(${name} LABELS labels)
  if(NOT labels)
    set(labels "")
  endif()
  _cardhall_note_test_programs("${targets}" "${labels}")
endfunction()

# Calls COMMAND with the calling function's COUNT arguments, one at a time, each as it is: a value
# holding ';' stays one argument (the list ARGV would split it). A macro, so that ARGV<i> below,
# not being one of its own argument references, reads the calling function's variables.
macro(_cardhall_forward command count)
  set(_cardhall_call "${command}(")
  math(EXPR _cardhall_last "${count} - 1")
  foreach(_cardhall_i RANGE 0 ${_cardhall_last})
    string(APPEND _cardhall_call " [==[${ARGV${_cardhall_i}}]==]")
  endforeach()
  cmake_language(EVAL CODE "${_cardhall_call})")
endmacro()

# add_test(NAME name COMMAND program args...) or add_test(name program args...): the program, and
# every $<TARGET_FILE:...> among the arguments, are the test's programs (names that are not targets
# are dropped at the end).
function(add_test)
  if(ARGV0 STREQUAL "NAME")
    set(name "${ARGV1}")
    list(FIND ARGV COMMAND command_at)
  else()
    set(name "${ARGV0}")
    set(command_at 0)
  endif()
  set(targets "")
  if(command_at GREATER_EQUAL 0)
    math(EXPR program_at "${command_at} + 1")
    if(program_at LESS ARGC)
      list(APPEND targets "${ARGV${program_at}}")
    endif()
  endif()
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    string(REGEX MATCHALL [[\$<TARGET_FILE:[^>]+>]] files "${ARGV${i}}")
    foreach(file IN LISTS files)
      string(REGEX REPLACE [[^\$<TARGET_FILE:(.+)>$]] [[\1]] target "${file}")
      list(APPEND targets "${target}")
    endforeach()
  endforeach()
  # The call's arguments are written out now: a deferred call reads variables when it runs.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _cardhall_note_added_test [==[${name}]==] [==[${targets}]==])")
  _cardhall_forward(_add_test "${ARGC}")
endfunction()

# gtest_discover_tests(target ... PROPERTIES LABELS labels ...): the labels that every discovered
# test gets.
function(gtest_discover_tests target)
  set(labels "")
  list(FIND ARGV PROPERTIES properties_at)
  if(properties_at GREATER_EQUAL 0)
    math(EXPR last "${ARGC} - 1")
    math(EXPR i "${properties_at} + 1")
    while(i LESS last)
      math(EXPR value_at "${i} + 1")
      if(ARGV${i} STREQUAL "LABELS")
        set(labels "${ARGV${value_at}}")
      endif()
      math(EXPR i "${i} + 2")
    endwhile()
  endif()
  _cardhall_note_test_programs("${target}" "${labels}")
  _cardhall_forward(_gtest_discover_tests "${ARGC}")
endfunction()

# The build targets, once every folder has declared its tests.
function(_cardhall_add_test_program_targets)
  get_property(labels GLOBAL PROPERTY CARDHALL_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(suffix "" ${labels})
    if(suffix STREQUAL "")
      set(name cardhall_tests)
      get_property(programs GLOBAL PROPERTY CARDHALL_TEST_PROGRAMS)
    else()
      set(name cardhall_tests_${suffix})
      get_property(programs GLOBAL PROPERTY CARDHALL_TEST_PROGRAMS_${suffix})
    endif()
    list(REMOVE_DUPLICATES programs)
    list(FILTER programs EXCLUDE REGEX "^$")
    set(targets "")
    foreach(program IN LISTS programs)
      if(TARGET "${program}")
        list(APPEND targets "${program}")
      endif()
    endforeach()
    add_custom_target(${name})
    if(targets)
      add_dependencies(${name} ${targets})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _cardhall_add_test_program_targets)
