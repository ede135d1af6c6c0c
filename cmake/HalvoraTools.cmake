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

# One static library per source folder: every .cpp in it except the programs' mains.
function(halvora_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
endfunction()
