# vantrel_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# One GoogleTest executable per unit under test, registered with ctest under its label
# (unit, widget, desktop, speech, llm, e2e).
#
# Build time: every test program reuses one of two precompiled headers (GoogleTest alone, or
# GoogleTest and Qt Widgets for the programs that link Qt); vantrel_finish_tests() picks the header
# once every target is known.
function(vantrel_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} vantrel_testsupport GTest::gmock GTest::gtest_main)
  _vantrel_test_build_settings(${name})
  set_property(GLOBAL APPEND PROPERTY VANTREL_TEST_TARGETS ${name})
  # Through on-desktop.sh, which gives a test that asked for a desktop the one ctest handed it.
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/on-desktop.sh $<TARGET_FILE:${name}>)
  set(_env "TZ=UTC;VANTREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};VANTREL_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABEL STREQUAL "widget")
    # Widget tests draw offscreen; Qt wants a private runtime folder.
    set(_runtime ${CMAKE_BINARY_DIR}/widget-runtime)
    file(MAKE_DIRECTORY ${_runtime})
    file(CHMOD ${_runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    list(APPEND _env "QT_QPA_PLATFORM=offscreen" "XDG_RUNTIME_DIR=${_runtime}")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_env}")
endfunction()

# A test that drives a desktop (display, session bus, microphone) has one to itself: the dictation
# shortcut is a global grab, focus is the display's, and the microphone hears every player. The test
# services start two desktops, so two such tests run at once; tests that use none run beside them.
# <cost> is its usual length in seconds under load, so a fresh run starts the long ones first and
# neither desktop is left waiting at the end.
function(vantrel_on_shared_desktop name cost)
  set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "desktops:1" COST ${cost})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "VANTREL_NEEDS_DESKTOP=1")
endfunction()

# A precompiled header is only used when the flags match the ones it was made with; position
# independence is one of them, and Qt adds -fPIC to whatever links it, Qt GUI alone included. Every
# test program and both header owners compile with -fPIC (after CMake's -fPIE, so it wins) and one
# header serves them all.
#
# The test programs' own files are compiled without optimisation: optimising GoogleTest's macros
# and fixtures took more than a third of their compile time and buys nothing, while the code under
# test lives in the libraries, built as the application is.
function(_vantrel_test_build_settings name)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${name} PRIVATE -O0 -fPIC)
endfunction()

# The owners of the two precompiled headers: programs that build nothing but the header.
function(vantrel_add_test_pch_owners)
  set(_support ${CMAKE_SOURCE_DIR}/tests/support)
  add_executable(vantrel_test_pch EXCLUDE_FROM_ALL ${_support}/PchAnchor.cpp)
  target_link_libraries(vantrel_test_pch PRIVATE vantrel_testsupport GTest::gmock GTest::gtest_main)
  target_precompile_headers(vantrel_test_pch PRIVATE ${_support}/TestPch.h)
  _vantrel_test_build_settings(vantrel_test_pch)

  # Not Qt6::Test: it defines QT_TESTCASE_BUILDDIR as each program's own folder, and a header
  # that saw one value is refused by every other program.
  add_executable(vantrel_test_pch_qt EXCLUDE_FROM_ALL ${_support}/PchAnchor.cpp)
  target_link_libraries(vantrel_test_pch_qt PRIVATE vantrel_testsupport GTest::gmock GTest::gtest_main
    Qt6::Widgets Qt6::Svg)
  target_precompile_headers(vantrel_test_pch_qt PRIVATE ${_support}/QtTestPch.h)
  _vantrel_test_build_settings(vantrel_test_pch_qt)
endfunction()

# Whether <target> links Qt Widgets, directly or through the libraries it links: the Qt header
# holds Widgets headers, which a program that links Qt GUI alone cannot even find.
function(_vantrel_links_qt target out)
  get_property(_known GLOBAL PROPERTY "VANTREL_LINKS_QT_${target}" SET)
  if(_known)
    get_property(_answer GLOBAL PROPERTY "VANTREL_LINKS_QT_${target}")
    set(${out} ${_answer} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "VANTREL_LINKS_QT_${target}" OFF)  # cuts cycles
  set(_answer OFF)
  set(_libs "")
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_direct ${target} LINK_LIBRARIES)
    if(_direct)
      list(APPEND _libs ${_direct})
    endif()
  endif()
  get_target_property(_interface ${target} INTERFACE_LINK_LIBRARIES)
  if(_interface)
    list(APPEND _libs ${_interface})
  endif()
  foreach(lib IN LISTS _libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^Qt6?::Widgets$")
      set(_answer ON)
      break()
    endif()
    if(TARGET ${lib})
      _vantrel_links_qt(${lib} _sub)
      if(_sub)
        set(_answer ON)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY "VANTREL_LINKS_QT_${target}" ${_answer})
  set(${out} ${_answer} PARENT_SCOPE)
endfunction()

# Called once after every test folder is added.
function(vantrel_finish_tests)
  vantrel_add_test_pch_owners()
  get_property(_tests GLOBAL PROPERTY VANTREL_TEST_TARGETS)
  foreach(name IN LISTS _tests)
    _vantrel_links_qt(${name} _qt)
    if(_qt)
      target_precompile_headers(${name} REUSE_FROM vantrel_test_pch_qt)
    else()
      target_precompile_headers(${name} REUSE_FROM vantrel_test_pch)
    endif()
  endforeach()
endfunction()
