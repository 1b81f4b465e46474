# The program's pictures: resource name, file (in this folder) and the name of
# its constant in the generated ui/resource_names.h. The one list: the .qrc and
# that header are made from it, and packaging reads it.
set(VEXILO_RESOURCES
  MAINICON          mainicon.xpm             kMainIcon
  NOPIC             nopic.xpm                kNoPicture
  glyphs/minimize   glyphs/minimize.xpm      kMinimizeGlyph
  glyphs/maximize   glyphs/maximize.xpm      kMaximizeGlyph
  glyphs/close      glyphs/close.xpm         kCloseGlyph
  glyphs/padlock    glyphs/padlock.xpm       kPadlockGlyph
  glyphs/open_folder glyphs/open_folder.xpm  kOpenFolderGlyph
  glyphs/delete     glyphs/delete.xpm        kDeleteGlyph
  page/broken_picture    page/broken_picture.png    kBrokenPicture
  page/broken_picture@2x page/broken_picture@2x.png kBrokenPicture2x)
# page/: the browser engine's broken-picture mark (Chromium's, BSD licence),
# as the engine draws it at one and two device pixels a pixel, so that the
# picture page the program draws shows it alike.
set(VEXILO_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

# The file of resource `name`, in `out`.
function(vexilo_resource_file name out)
  set(list ${VEXILO_RESOURCES})
  while(list)
    list(POP_FRONT list alias file constant)
    if(alias STREQUAL name)
      set(${out} ${VEXILO_RESOURCES_DIR}/${file} PARENT_SCOPE)
      return()
    endif()
  endwhile()
  message(FATAL_ERROR "no resource named ${name} in resources/resources.cmake")
endfunction()
