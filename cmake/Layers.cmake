# The layers of the project from the bottom up, as ranks. A target links only
# targets of its own rank or below, and no two targets link each other round
# a circle; a file includes only headers of its own target and of the targets
# that target links, directly or through another. scripts/layer-check.py
# holds the tree to this, reading what this file writes into the build
# folder at every configure (orv-layers.json: each target with its rank, its
# files, its links and its include folders, as CMake has them).
#
# Included at the end of the top-level CMakeLists.txt, when every target
# exists. A library or program that is not given a rank here fails the check.

# The libraries and programs, rank by rank. The localizer links the controls
# (it sets the data grid's column titles), so it stands with them, above the
# language file reader it shares a folder with; the charts draw the figures
# of the database layer, as the report engine does.
set(orv_layer_ranks
  "0 orv_common orv_strict" # the build settings every target carries
  "1 orv_base"
  "2 orv_db orv_paradox"
  "3 orv_picture"
  "4 orv_languagefile"
  "5 orv_controls orv_language"
  "6 orv_report orv_charts"
  "7 orv_system"
  "8 orv_collection orv_transfer"
  "9 orvinta_app orvinta"
  "10 setupnotice_app setupnotice")
# Folders whose every target takes one rank: the tools, and at the top the
# tests (with their helpers and the fuzz targets) and the benchmarks.
set(orv_layer_folder_ranks
  "11 tools"
  "12 tests"
  "12 bench")

# A name here that is no target (a target renamed or removed, or one left out
# of this configuration) does not stop the configure; the check reports it.
set(orv_layer_unknown "")
foreach(row IN LISTS orv_layer_ranks)
  string(REPLACE " " ";" row "${row}")
  list(POP_FRONT row rank)
  foreach(target IN LISTS row)
    if(TARGET ${target})
      set_property(TARGET ${target} PROPERTY ORV_LAYER_RANK ${rank})
    else()
      list(APPEND orv_layer_unknown ${target})
    endif()
  endforeach()
endforeach()

function(orv_layer_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    orv_layer_targets("${subdir}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(orv_layer_json_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# A JSON array of the strings of a CMake list.
function(orv_layer_json_list out)
  set(items "")
  foreach(value IN LISTS ARGN)
    orv_layer_json_string("${value}" quoted)
    list(APPEND items "${quoted}")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

# What a target links, as the real names of the targets of this project
# (aliases followed, imported targets left out); an item the check cannot
# name a target from (a generator expression other than LINK_ONLY) is kept as
# written, for the check to read the names in it.
function(orv_layer_links target out)
  get_target_property(direct ${target} LINK_LIBRARIES)
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  set(links "")
  foreach(item IN LISTS direct interface)
    if(item MATCHES "^::@" OR item MATCHES "-NOTFOUND$")
      continue()
    endif()
    if(item MATCHES "^\\$<LINK_ONLY:([^<>]*)>$")
      set(item "${CMAKE_MATCH_1}")
    endif()
    if(TARGET "${item}")
      get_target_property(aliased "${item}" ALIASED_TARGET)
      if(aliased)
        set(item "${aliased}")
      endif()
      get_target_property(imported "${item}" IMPORTED)
      if(NOT imported)
        list(APPEND links "${item}")
      endif()
    elseif(item MATCHES "\\$<")
      list(APPEND links "${item}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

function(orv_layer_write file)
  orv_layer_targets("${PROJECT_SOURCE_DIR}" targets)
  set(records "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(rank ${target} ORV_LAYER_RANK)
    if(rank STREQUAL "rank-NOTFOUND")
      file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
      foreach(row IN LISTS orv_layer_folder_ranks)
        string(REPLACE " " ";" row "${row}")
        list(GET row 0 folder_rank)
        list(GET row 1 ranked_folder)
        if(folder STREQUAL ranked_folder OR folder MATCHES "^${ranked_folder}/")
          set(rank ${folder_rank})
        endif()
      endforeach()
    endif()
    if(rank STREQUAL "rank-NOTFOUND")
      set(rank null)
    endif()

    set(sources "")
    set(flags "")
    foreach(property SOURCES INTERFACE_SOURCES)
      get_target_property(value ${target} ${property})
      if(value)
        foreach(source IN LISTS value)
          if(NOT source MATCHES "\\$<")
            get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
            # A source's own include folders and options.
            foreach(source_property INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_FLAGS)
              get_source_file_property(extra "${source}" TARGET_DIRECTORY ${target} ${source_property})
              if(extra)
                list(APPEND flags ${extra})
              endif()
            endforeach()
          endif()
          list(APPEND sources "${source}")
        endforeach()
      endif()
    endforeach()
    set(include_dirs "")
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND include_dirs ${value})
      endif()
    endforeach()
    foreach(property COMPILE_OPTIONS INTERFACE_COMPILE_OPTIONS COMPILE_FLAGS)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND flags ${value})
      endif()
    endforeach()
    get_directory_property(dir_flags DIRECTORY "${dir}" DEFINITION CMAKE_CXX_FLAGS)
    if(dir_flags)
      separate_arguments(dir_flags UNIX_COMMAND "${dir_flags}")
      list(APPEND flags ${dir_flags})
    endif()
    orv_layer_links(${target} links)

    orv_layer_json_string("${target}" name_json)
    orv_layer_json_string("${type}" type_json)
    orv_layer_json_string("${dir}" dir_json)
    orv_layer_json_list(sources_json ${sources})
    orv_layer_json_list(links_json ${links})
    orv_layer_json_list(include_dirs_json ${include_dirs})
    orv_layer_json_list(flags_json ${flags})
    list(APPEND records
      "{\"name\": ${name_json}, \"type\": ${type_json}, \"rank\": ${rank}, \"dir\": ${dir_json},\n   \"sources\": ${sources_json},\n   \"links\": ${links_json},\n   \"include_dirs\": ${include_dirs_json},\n   \"flags\": ${flags_json}}")
  endforeach()
  list(JOIN records ",\n  " body)
  orv_layer_json_string("${PROJECT_SOURCE_DIR}" source_json)
  orv_layer_json_string("${PROJECT_BINARY_DIR}" binary_json)
  orv_layer_json_list(unknown_json ${orv_layer_unknown})
  file(WRITE "${file}" "{\"source_dir\": ${source_json}, \"binary_dir\": ${binary_json},\n \"ranked_but_unknown\": ${unknown_json},\n \"targets\": [\n  ${body}\n ]}\n")
endfunction()

orv_layer_write("${PROJECT_BINARY_DIR}/orv-layers.json")
