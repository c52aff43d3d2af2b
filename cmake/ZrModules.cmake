# One static library zr_<name> per source folder (not recursive: a sub-folder
# is a module of its own). DEPS names the other modules whose classes it uses.
set(ZR_MODULE_TARGETS)
function(zr_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  add_library(zr_${name} STATIC ${_src} ${CMAKE_SOURCE_DIR}/platform/empty.cpp)
  target_include_directories(zr_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(zr_${name} PUBLIC ZR_BUILDING_LIBRARY=1)
  target_link_libraries(zr_${name} PUBLIC zrwin32 plavex3 JPEG::JPEG ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
  foreach(dep ${M_DEPS})
    target_link_libraries(zr_${name} PUBLIC zr_${dep})
  endforeach()
  set(ZR_MODULE_TARGETS ${ZR_MODULE_TARGETS} zr_${name} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY ZR_MODULE_DIRS "${name}=${dir}")
endfunction()

# Subsystem 4: filter framework and display filters.
zr_module(framework framework)
zr_module(display framework/display DEPS framework)
# Subsystem 5: colour engine and colour management.
zr_module(colorengine color/engine)
zr_module(color color DEPS framework colorengine develop)
# Subsystem 7: development settings and pipeline.
zr_module(develop develop)
# Subsystem 6: development filters.
zr_module(devfilters devfilters DEPS framework)
# Subsystems 3, 2, 1: directories, readers, entry and sessions.
zr_module(tiffmeta tiffmeta DEPS filelib readers)
zr_module(readers readers DEPS filelib tiffmeta)
zr_module(filelib filelib DEPS readers tamblin develop display color)

# Everything the library is made of.
add_library(zrcore INTERFACE)
target_link_libraries(zrcore INTERFACE ${ZR_MODULE_TARGETS})
