# Exports the calling folder's headers, and only them, under their path from the project root
# ("storage/Foo.h", "imaging/core/Image.h"): the target's include root holds one link to the
# folder, so a target that includes a header of a folder it does not link fails to compile.
function(velk_export_folder_headers name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(link_parent ${include_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${include_root})
endfunction()

# One static library per source folder, built from every .cpp in it and its sub-folders
# (EXCLUDE drops files by their path in the folder), exporting that folder's headers only.
# velk_add_library(<name> [EXCLUDE file...] [PUBLIC_LINK ...] [PRIVATE_LINK ...])
function(velk_add_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  velk_export_folder_headers(${name})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# One GoogleTest executable per label of a test folder, from the files matching GLOB.
# velk_add_test_suite(<name> GLOB <pattern> [EXCLUDE <regex>] LABEL <label> LINK ...
#                     [ENVIRONMENT ...] [TIMEOUT s] [PROPERTIES name value ...]
#                     [QT_MAIN | QT_WIDGETS_MAIN])
# QT_MAIN runs the tests inside a QCoreApplication (tests/support/QtTestMain.cpp), for code that
# needs Qt's event loop; QT_WIDGETS_MAIN inside a QApplication (tests/support/QtWidgetsTestMain.cpp),
# for widgets. EXCLUDE drops the matching files from the GLOB. PROPERTIES are further test
# properties of every test of the suite (a resource lock, a fixture it needs).
function(velk_add_test_suite name)
  cmake_parse_arguments(ARG "QT_MAIN;QT_WIDGETS_MAIN" "GLOB;EXCLUDE;LABEL;TIMEOUT" "LINK;ENVIRONMENT;PROPERTIES"
                        ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_GLOB})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(ARG_QT_MAIN)
    if(NOT TARGET velk_test_qt_main)
      find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
      add_library(velk_test_qt_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
      target_link_libraries(velk_test_qt_main PUBLIC Qt6::Core GTest::gtest)
    endif()
    set(main velk_test_qt_main)
  elseif(ARG_QT_WIDGETS_MAIN)
    if(NOT TARGET velk_test_qt_widgets_main)
      find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
      add_library(velk_test_qt_widgets_main STATIC
        ${PROJECT_SOURCE_DIR}/tests/support/QtWidgetsTestMain.cpp)
      target_link_libraries(velk_test_qt_widgets_main PUBLIC Qt6::Widgets GTest::gtest)
    endif()
    set(main velk_test_qt_widgets_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE velk_test_support ${main} GTest::gmock ${ARG_LINK})
  # velk_<label>_suites builds the suites of one label alone (the sanitizer run builds only
  # the unit and gui ones).
  if(NOT TARGET velk_${ARG_LABEL}_suites)
    add_custom_target(velk_${ARG_LABEL}_suites)
  endif()
  add_dependencies(velk_${ARG_LABEL}_suites ${name})
  # Test names as GoogleTest gives them (parameter names, not byte dumps of the parameter).
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}"
               ${ARG_PROPERTIES})
endfunction()
