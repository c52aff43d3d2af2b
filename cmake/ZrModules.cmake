# One static library zr_<name> per source folder (not recursive: a sub-folder
# is a module of its own). DEPS names the other modules whose classes it uses.
#
# Modules are declared bottom-up: a module may depend only on modules declared
# before it, so the module graph cannot hold a ring. Configuring fails on a
# dependency on a module not yet declared, and the test `module_layers` fails
# when a source includes a header of a module its DEPS do not reach.
set(ZR_MODULE_TARGETS)
set_property(GLOBAL PROPERTY ZR_MODULE_DIRS "")
set_property(GLOBAL PROPERTY ZR_MODULE_LAYERS "")
function(zr_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  foreach(dep ${M_DEPS})
    if(NOT TARGET zr_${dep})
      message(FATAL_ERROR "Module ${name} (${dir}) depends on ${dep}, which is not declared below it")
    endif()
  endforeach()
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
  string(REPLACE ";" "," _deps "${M_DEPS}")
  set_property(GLOBAL APPEND PROPERTY ZR_MODULE_LAYERS "${name}=${dir}=${_deps}")
endfunction()

# The lowest module of the library: the error-code table of domain 0 and
# the source ids, which every other module uses.
zr_module(zrbase framework/base)
# The base of the front half: streams, strings, byte blocks, the metadata
# store and its value holders, IPTC, camera model codes, the profile-folder
# rule. It depends on the platform layer only.
zr_module(filecore filelib/core DEPS zrbase)
# Subsystem 4: filter framework and display filters.
zr_module(framework framework DEPS zrbase)
zr_module(display framework/display DEPS zrbase framework)
# Subsystem 7, first half: development settings records.
zr_module(develop develop DEPS zrbase)
# Subsystem 5: colour engine and colour management.
zr_module(colorengine color/engine DEPS zrbase)
# The camera-profile builder: colour data, tables, base profile, store.
zr_module(rawprofile color/rawprofile DEPS zrbase filecore colorengine)
zr_module(color color DEPS zrbase framework colorengine develop filecore)
# Subsystem 6: development filters, one module per family.
zr_module(debayer devfilters/debayer DEPS zrbase framework filecore)
zr_module(devsingle devfilters/single DEPS zrbase framework display)
zr_module(vignette devfilters/vignette DEPS zrbase framework display devsingle develop)
zr_module(noise devfilters/noise DEPS zrbase framework develop)
zr_module(lens devfilters/lens DEPS zrbase framework filecore develop color)
zr_module(lumevo devfilters/lumevo DEPS zrbase framework develop)
zr_module(dust devfilters/dust DEPS zrbase framework display filecore develop debayer)
# Subsystem 7, second half: the compact cameras' raw source on the
# signal-processing module (loaded at run time, never linked).
zr_module(compactraw develop/compactraw DEPS zrbase filecore)
# The development pipeline over the filters, the colour management and the
# camera-profile builder.
zr_module(pipeline develop/pipeline DEPS zrbase filecore framework display develop colorengine color rawprofile
          debayer devsingle vignette noise lens lumevo dust compactraw)
# The facade the file session holds of the compact cameras' raw source, with
# the set-up of its parameters from the pipeline's settings snapshot.
zr_module(rawfacade develop/rawfacade DEPS zrbase filecore develop compactraw pipeline)
# Subsystems 3 and 2: the records shared by the directories and the readers,
# the TIFF/Exif directories and maker notes, the file-format readers.
zr_module(readerbase readers/base DEPS zrbase filecore)
zr_module(tiffmeta tiffmeta DEPS zrbase filecore readerbase)
zr_module(readers readers DEPS zrbase filecore readerbase tiffmeta)
# Subsystem 1: the front end over the readers, the property accessors, and on
# top the entry, sessions and commands.
zr_module(filefront filelib/front DEPS zrbase filecore readerbase readers)
zr_module(properties filelib/properties DEPS zrbase filecore tamblin)
zr_module(filelib filelib DEPS zrbase filecore readerbase readers filefront properties develop display color debayer
          pipeline compactraw rawfacade)

# Everything the library is made of.
add_library(zrcore INTERFACE)
target_link_libraries(zrcore INTERFACE ${ZR_MODULE_TARGETS})

# The layer table for the include check (tools/check-layers.cmake).
get_property(_layers GLOBAL PROPERTY ZR_MODULE_LAYERS)
string(REPLACE ";" "\n" _layers "${_layers}")
file(WRITE ${CMAKE_BINARY_DIR}/module-layers.txt "${_layers}\n")
