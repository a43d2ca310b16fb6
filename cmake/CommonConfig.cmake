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
# A byte array never turns into a char pointer unasked (constData() says so),
# and nothing Qt deprecated up to 6.4 is there to be used: Qt 6.4 reads
# QT_DISABLE_DEPRECATED_BEFORE, later versions QT_DISABLE_DEPRECATED_UP_TO.
target_compile_definitions(orv_common INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_CAST_FROM_BYTEARRAY
  QT_DISABLE_DEPRECATED_BEFORE=0x060400 QT_DISABLE_DEPRECATED_UP_TO=0x060400)

# Warnings stop the build where ORVINTA_WERROR is on (CI turns it on).
option(ORVINTA_WERROR "Treat compiler warnings as errors" OFF)
if(ORVINTA_WERROR)
  target_compile_options(orv_common INTERFACE -Werror)
endif()

# The program's own code keeps every conversion between 8-bit strings and
# QString explicit; tests may use the short forms.
add_library(orv_strict INTERFACE)
target_compile_definitions(orv_strict INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)

# The sanitizer build of CI: AddressSanitizer (with its leak checker) and
# UndefinedBehaviorSanitizer on every library, program and test.
option(ORVINTA_SANITIZE "Build with -fsanitize=address,undefined" OFF)
if(ORVINTA_SANITIZE)
  target_compile_options(orv_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(orv_common INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz targets under tests/fuzz (libFuzzer, so clang): every library gets
# the coverage the fuzzer steers by.
option(ORVINTA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(ORVINTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT ORVINTA_SANITIZE)
    # The instrumented tests take the coverage hooks from the sanitizer runtime.
    message(FATAL_ERROR "ORVINTA_FUZZ needs clang and ORVINTA_SANITIZE: "
                        "-DCMAKE_CXX_COMPILER=clang++ -DORVINTA_SANITIZE=ON")
  endif()
  target_compile_options(orv_common INTERFACE -fsanitize=fuzzer-no-link)
endif()
