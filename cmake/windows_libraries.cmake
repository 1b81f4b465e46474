# What scripts/windows-qt.sh built beside qtbase, each entry in a folder of
# its own (VEXILO_WINDOWS_PREFIXES): Qt's picture plugins, which every
# program with the window links (vexilo_picture_plugins), and Little CMS
# with libjpeg, for CMYK JPEGs with a profile as on Linux
# (vexilo_cmyk_libraries). Each is used when it is there.

# Qt links a static plugin into a program through the plugin's library and
# its _init object, which imports it (Q_IMPORT_PLUGIN). Qt 6.4 finds by
# itself only the plugins in qtbase's own folder, so those of the other
# modules are taken here. VEXILO_WINDOWS_PICTURE_FORMATS lists what the
# plugins linked add to qtbase's GIF, JPEG, PNG and ICO.
add_library(vexilo_picture_plugins INTERFACE)
set(VEXILO_WINDOWS_PICTURE_FORMATS ico)
macro(vexilo_take_picture_plugin plugin)
  foreach(prefix IN LISTS VEXILO_WINDOWS_PREFIXES)
    if(EXISTS ${prefix}/lib/cmake/Qt6Gui/Qt6${plugin}Config.cmake)
      include(${prefix}/lib/cmake/Qt6Gui/Qt6${plugin}Config.cmake)
      target_link_libraries(vexilo_picture_plugins INTERFACE Qt6::${plugin})
      target_sources(vexilo_picture_plugins INTERFACE $<TARGET_OBJECTS:Qt6::${plugin}_init>)
      list(APPEND VEXILO_WINDOWS_PICTURE_FORMATS ${ARGN})
      break()
    endif()
  endforeach()
endmacro()
vexilo_take_picture_plugin(QWebpPlugin webp)
vexilo_take_picture_plugin(QTiffPlugin tiff)
find_package(Qt6 6.4 QUIET COMPONENTS Svg)
if(Qt6Svg_FOUND)
  vexilo_take_picture_plugin(QSvgPlugin svg)
endif()
message(STATUS "Picture formats beside GIF, JPEG and PNG: ${VEXILO_WINDOWS_PICTURE_FORMATS}")

# Little CMS and libjpeg, found only in the folders handed over.
find_path(VEXILO_LCMS2_INCLUDE lcms2.h PATHS ${VEXILO_WINDOWS_PREFIXES} PATH_SUFFIXES include NO_DEFAULT_PATH)
find_library(VEXILO_LCMS2_LIBRARY lcms2 PATHS ${VEXILO_WINDOWS_PREFIXES} PATH_SUFFIXES lib NO_DEFAULT_PATH)
find_path(VEXILO_JPEG_INCLUDE jpeglib.h PATHS ${VEXILO_WINDOWS_PREFIXES} PATH_SUFFIXES include NO_DEFAULT_PATH)
find_library(VEXILO_JPEG_LIBRARY jpeg PATHS ${VEXILO_WINDOWS_PREFIXES} PATH_SUFFIXES lib NO_DEFAULT_PATH)
if(VEXILO_LCMS2_INCLUDE AND VEXILO_LCMS2_LIBRARY AND VEXILO_JPEG_INCLUDE AND VEXILO_JPEG_LIBRARY)
  add_library(vexilo_cmyk_libraries INTERFACE)
  target_include_directories(vexilo_cmyk_libraries SYSTEM INTERFACE ${VEXILO_LCMS2_INCLUDE} ${VEXILO_JPEG_INCLUDE})
  target_link_libraries(vexilo_cmyk_libraries INTERFACE ${VEXILO_LCMS2_LIBRARY} ${VEXILO_JPEG_LIBRARY})
  set(VEXILO_CMYK_PROFILES ON)
endif()
message(STATUS "CMYK JPEGs through their profiles (Little CMS and libjpeg): ${VEXILO_CMYK_PROFILES}")
