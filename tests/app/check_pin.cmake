# Runs the build's thumbprint check on -DPIN=<value>.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VelkUpdatePin.cmake)
velk_require_thumbprint("${PIN}")
