# The Linux release: `cmake --install BUILD` into a fresh prefix yields the three programs, the
# starter library, the docs, the desktop entry with its AppStream data and its 32 x 32 PNG icon, the
# man pages and the completions.
set(out ${WORK}/release_${MODE})
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})

if(MODE STREQUAL "install")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${out} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
  endif()
  foreach(file bin/driftwane bin/driftwane-tune bin/driftwane-speak share/driftwane/patches/tour.song
               share/driftwane/patches/kick.patch share/doc/driftwane/tune-tools.md
               share/applications/org.quillmoth.Driftwane.desktop share/metainfo/org.quillmoth.Driftwane.metainfo.xml
               share/icons/hicolor/32x32/apps/driftwane.png share/icons/hicolor/256x256/apps/driftwane.png
               share/man/man1/driftwane-tune.1 share/man/man5/driftwane-song.5
               share/bash-completion/completions/driftwane-tune lib/lv2/driftwane.lv2/manifest.ttl)
    if(NOT EXISTS ${out}/${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  file(STRINGS ${out}/share/applications/org.quillmoth.Driftwane.desktop entry)
  foreach(line "[Desktop Entry]" "Type=Application" "Exec=driftwane" "Icon=driftwane")
    list(FIND entry "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
  endforeach()
  file(READ ${out}/share/icons/hicolor/32x32/apps/driftwane.png header LIMIT 26 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 20 size_and_type)
  # PNG signature; IHDR width 32, height 32, 8 bits, colour type 6 (RGBA).
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size_and_type STREQUAL "00000020000000200806")
    message(FATAL_ERROR "the icon is not a 32x32 RGBA PNG (${header})")
  endif()
else()
  message(FATAL_ERROR "MODE is install")
endif()
