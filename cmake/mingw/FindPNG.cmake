# The cross build has no PNG library of the target system: the shell's screenshots and capture
# frames are written by a small writer of our own (png/), with the same calls, built from source.
# It stores the image data uncompressed (stored deflate blocks): larger files, same pixels.
if(NOT TARGET driftwane_png_writer)
  add_library(driftwane_png_writer STATIC ${CMAKE_CURRENT_LIST_DIR}/png/png_writer.cpp)
  target_include_directories(driftwane_png_writer PUBLIC ${CMAKE_CURRENT_LIST_DIR}/png)
  add_library(PNG::PNG ALIAS driftwane_png_writer)
endif()
set(PNG_FOUND TRUE)
set(PNG_LIBRARIES PNG::PNG)
set(PNG_INCLUDE_DIRS ${CMAKE_CURRENT_LIST_DIR}/png)
