# One interface target that carries the language standard, the include root
# and the warnings for every library and program of the project.
#
# The source root is the one include root: includes name their layer, as in
# "platform/db/tablecursor.h" or "app/Unit1.h".
add_library(orv_common INTERFACE)
target_compile_features(orv_common INTERFACE cxx_std_20)
target_include_directories(orv_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(orv_common INTERFACE
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(orv_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Warnings stop the build where ORVINTA_WERROR is on (CI turns it on).
option(ORVINTA_WERROR "Treat compiler warnings as errors" OFF)
if(ORVINTA_WERROR)
  target_compile_options(orv_common INTERFACE -Werror)
endif()

# The program's own code keeps every conversion between 8-bit strings and
# QString explicit; tests may use the short forms.
add_library(orv_strict INTERFACE)
target_compile_definitions(orv_strict INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
