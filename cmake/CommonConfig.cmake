# One interface target that carries the language standard and warnings for
# every library and program of the project.
add_library(orv_common INTERFACE)
target_compile_features(orv_common INTERFACE cxx_std_20)
target_compile_options(orv_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(orv_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
