# One static library per source folder, built from every .cpp in it.
# velk_add_library(<name> [PUBLIC_LINK ...] [PRIVATE_LINK ...])
function(velk_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# One GoogleTest executable per label of a test folder, from the files matching GLOB.
# velk_add_test_suite(<name> GLOB <pattern> LABEL <label> LINK ... [ENVIRONMENT ...] [TIMEOUT s]
#                     [QT_MAIN])
# QT_MAIN gives the suite a main that creates a QCoreApplication, for tests needing an event loop.
function(velk_add_test_suite name)
  cmake_parse_arguments(ARG "QT_MAIN" "GLOB;LABEL;TIMEOUT" "LINK;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_GLOB})
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  if(ARG_QT_MAIN)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    set(main_lib GTest::gtest Qt6::Core)
  else()
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE velk_test_support ${main_lib} GTest::gmock ${ARG_LINK})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
