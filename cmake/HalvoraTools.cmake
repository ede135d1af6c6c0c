# The agent picks a tool folder by server version; each holds the system's tools
# under the names the agent starts them by.
foreach(folder mysql-5.4.x mysql-5.5.x mysql-5.6.x)
  file(MAKE_DIRECTORY ${HALVORA_BIN_DIR}/${folder})
  foreach(tool mysqldump mysql)
    find_program(HALVORA_TOOL_${tool} ${tool} PATHS /usr/bin NO_CACHE)
    if(HALVORA_TOOL_${tool})
      file(CREATE_LINK ${HALVORA_TOOL_${tool}} ${HALVORA_BIN_DIR}/${folder}/${tool} SYMBOLIC)
    endif()
  endforeach()
endforeach()

# One static library per source folder: every .cpp in it except programs' mains
# (main*.cpp). Programs and extra targets of a folder live in its *.cmake files,
# so parallel work on one folder never edits the same build file. LINK is what its
# headers need too (its users get it), PRIVATE what only its sources use.
function(halvora_library name)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main[^/]*\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

macro(halvora_include_cmake_files)
  file(GLOB _halvora_cmake_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(_f ${_halvora_cmake_files})
    include(${_f})
  endforeach()
endmacro()

# Every library and program the project builds from src, however it was made
# (halvora_library, add_library, add_executable): the rule tests that read the
# build's objects or compile its units again wait for them all.
function(halvora_built_targets out)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(found "")
  while(dirs)
    list(POP_FRONT dirs dir)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/src(/|$)")
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
          list(APPEND found ${target})
        endif()
      endforeach()
    endif()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
