# One static library per folder of src/ (with its subfolders), found by
# globbing so that adding a file needs no edit here. Subfolders named qt/
# and readline/ hold the pieces on Qt and on GNU Readline, which are
# libraries and modules of their own that only the programs and their tests
# link.
function(corvane_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  # Relative to the layer's folder: the checkout itself may lie in a folder named qt.
  list(TRANSFORM sources REPLACE "^${PROJECT_SOURCE_DIR}/src/${name}/" "")
  list(FILTER sources EXCLUDE REGEX "(^|/)(qt|readline)/")
  list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/src/${name}/")
  set(target corvane_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    foreach(dep IN LISTS ARGN)
      target_link_libraries(${target} PUBLIC corvane_${dep})
    endforeach()
    target_link_libraries(${target} PUBLIC Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    foreach(dep IN LISTS ARGN)
      target_link_libraries(${target} INTERFACE corvane_${dep})
    endforeach()
  endif()
  # The layer rule, checked by the test layer_rule: a file of this layer
  # includes headers of these folders only.
  string(JOIN " " allowed ${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CORVANE_LAYER_RULES "${name}: ${allowed}")
endfunction()

# One GoogleTest binary per layer, from tests/<layer>/*.cpp.
function(corvane_layer_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE corvane_${name} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    CORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Test names keep the case names their suites give, without printed values.
  gtest_discover_tests(${target} NO_PRETTY_VALUES NO_PRETTY_TYPES DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# A room of a layer (a folder under it, "ui/window") and the rooms and
# layers its files may include: a rule of its own beside the layer's.
function(corvane_room room)
  string(JOIN " " allowed ${room} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CORVANE_LAYER_RULES "${room}: ${allowed}")
endfunction()

# Writes the layer rules of every corvane_layer and corvane_room call and adds the test that
# fails when a file of src/ includes a header of a layer it may not use.
function(corvane_layer_rule_test)
  get_property(rules GLOBAL PROPERTY CORVANE_LAYER_RULES)
  list(JOIN rules "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/layer-rules.txt "${text}\n")
  add_test(NAME layer_rule
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh
                   ${PROJECT_BINARY_DIR}/layer-rules.txt ${PROJECT_SOURCE_DIR}/src)
  # The rule sees a breach planted in a tree of its own, inside ui/ too.
  add_test(NAME layer_rule_sees_breaches
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/layers/check-layers-test.sh
                   ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh
                   ${PROJECT_BINARY_DIR}/layer-rules.txt)
endfunction()
