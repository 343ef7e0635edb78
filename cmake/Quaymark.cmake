# Shared target helpers. Sources are picked up by folder, so adding a file needs no CMake edit.

function(quaymark_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(QUAYMARK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC's maybe-uninitialized follows what it inlines, which changes with the unity batch a source
    # lands in (std::optional members moved through std::rotate): it stays a warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()

# Compile options for the test programs' own sources, after the build type's. Most of a cold
# build's compile time goes into the test programs: the ci preset compiles their code unoptimised
# (which makes it hardly slower to run, while the libraries they test keep the build type's
# optimisation). GCC's garbage collection is set for every source (QUAYMARK_CODE_OPTIONS).
set(QUAYMARK_TEST_CODE_OPTIONS "" CACHE STRING "Compile options of the test programs' own sources")

function(quaymark_test_code target)
  # Fortification needs optimisation, which the test code may be compiled without.
  target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE)
  if(QUAYMARK_TEST_CODE_OPTIONS)
    target_compile_options(${target} PRIVATE ${QUAYMARK_TEST_CODE_OPTIONS})
  endif()
endfunction()

# quaymark_collect_sources(<out-var> <dir>...): every .cpp/.hpp below the folders.
function(quaymark_collect_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.hpp" "${dir}/*.h")
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# CMake 3.25 with Ninja does not rerun moc when a glob finds a new file (the new file is not in
# moc's dependency list yet): when the source list changed, drop moc's stamp so it runs again.
function(quaymark_moc_follows_sources target sources)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  string(REPLACE ";" "\n" source_list "${sources}")
  set(previous "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" previous)
  endif()
  if(NOT previous STREQUAL "${source_list}\n")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${list_file}" "${source_list}\n")
  endif()
endfunction()

# Precompiled headers: the standard and QtCore headers that nearly every source of the platform
# layer and of the program library includes anyway (through our own headers), parsed once for both
# (the program library reuses the platform layer's) instead of once per source (with
# QUAYMARK_PRECOMPILED_HEADERS). Loading a precompiled
# header costs something too, so a header that only some sources include (widgets, painting, JSON,
# coroutines, the test frameworks) would slow the others down: such headers stay out, and so do our
# own (they change too often). The core library built slower with its own; the test programs share
# one of theirs (Tests/CMakeLists.txt).
# Each source still includes what it uses, so it builds without them too.
set(QUAYMARK_PCH_HEADERS
  <algorithm> <array> <chrono> <cmath> <functional> <map> <memory> <optional> <string>
  <unordered_map> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QPointF> <QRectF> <QSet> <QString>
  <QStringList> <QUrl> <QVariant>)

# quaymark_precompile_headers(<target> <header>...): precompile the headers for the target.
function(quaymark_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # ccache's preprocessor mode then sees the precompiled header itself, and checks it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# Unity builds: the sources of a library or test program compiled in batches, so the Qt and
# standard headers they all include are parsed once per batch instead of once per source. A name
# private to one source (a file-static helper, an anonymous namespace) must then be unique within
# its target. CMake's moc output (mocs_compilation.cpp) stays a source of its own.
option(QUAYMARK_UNITY_BUILD "Compile the sources of each library and test program in batches" ON)
# Larger batches build faster in all (each batch instantiates and emits the same templates once), but
# rebuild more after a change to one source: the ci preset takes larger ones.
set(QUAYMARK_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch of the libraries")
set(QUAYMARK_TEST_UNITY_BATCH_SIZE "${QUAYMARK_UNITY_BATCH_SIZE}" CACHE STRING "Sources per unity batch of the test programs")

# quaymark_unity(<target> [<batch size>])
function(quaymark_unity target)
  set(batch_size "${QUAYMARK_UNITY_BATCH_SIZE}")
  if(ARGC GREATER 1)
    set(batch_size "${ARGV1}")
  endif()
  if(QUAYMARK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
    # GCC takes the sources of a batch for headers, and a class there that uses a type of an
    # anonymous namespace (a test fixture, a coroutine frame) for one that breaks the one-definition
    # rule between the sources including it. Each source is compiled once, so that cannot happen.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# quaymark_function_sections(<target>): each function of the target in a section of its own, which
# the linker can then place by the start-up order (QUAYMARK_STARTUP_ORDER).
function(quaymark_function_sections target)
  if(QUAYMARK_STARTUP_ORDER)
    target_compile_options(${target} PRIVATE -ffunction-sections)
  endif()
endfunction()

# quaymark_static_library(<name> DIRS <dir>... [PUBLIC_LINK <lib>...] [INCLUDE <dir>...]
#                         [PRECOMPILE <header>...])
function(quaymark_static_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;PUBLIC_LINK;INCLUDE;PRECOMPILE" ${ARGN})
  quaymark_collect_sources(sources ${ARG_DIRS})
  add_library(${name} STATIC ${sources})
  quaymark_moc_follows_sources(${name} "${sources}")
  target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  quaymark_warnings(${name})
  quaymark_unity(${name})
  quaymark_function_sections(${name})
  if(ARG_PRECOMPILE AND QUAYMARK_PRECOMPILED_HEADERS)
    quaymark_precompile_headers(${name} ${ARG_PRECOMPILE})
  endif()
endfunction()
