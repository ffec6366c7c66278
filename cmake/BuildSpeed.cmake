# The tests' own files are most of the build's files and took two thirds of its compile time at the
# optimised presets' level. They (every target that links GoogleTest) compile with -Og instead: quick
# to compile and still debuggable. The code under test is in the libraries, which keep the preset's
# level, so the tests check the same machine code; Debug builds stay at -O0.
option(CARDHALL_TEST_OG "Compile the tests' own files with -Og (the code under test keeps its level)" ON)

# Every target of the build, folder by folder below DIR.
function(_cardhall_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _cardhall_all_targets(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Run once every folder has declared its targets.
function(_cardhall_compile_tests_quickly)
  _cardhall_all_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" AND links MATCHES "(^|;)GTest::(gtest|gtest_main|gmock|gmock_main)(;|$)")
      target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
    endif()
  endforeach()
endfunction()

if(CARDHALL_TEST_OG AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _cardhall_compile_tests_quickly)
endif()
