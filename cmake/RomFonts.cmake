# The ROM character sets come from Debian's vgabios image, cut out at build time
# into a source file of the emulated PC. Include this from the folder whose
# targets compile ${ROM_FONTS_CPP}: with Makefile generators only that
# folder carries the file's rule. Targets elsewhere that compile it too
# depend on vexil97_rom_fonts, so the file is made once, before any of them.
set(VGABIOS_IMAGE /usr/share/vgabios/vgabios.bin CACHE FILEPATH "VGA BIOS image holding the ROM fonts")
if(NOT EXISTS ${VGABIOS_IMAGE})
  message(FATAL_ERROR "VGA BIOS image ${VGABIOS_IMAGE} not found: install Debian's vgabios package (scripts/setup.sh does)")
endif()
add_executable(vexil97-romfont ${CMAKE_CURRENT_LIST_DIR}/../tools/romfont/romfont.cpp)
set_target_properties(vexil97-romfont PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(ROM_FONTS_CPP ${CMAKE_BINARY_DIR}/generated/rom_fonts.cpp)
add_custom_command(
  OUTPUT ${ROM_FONTS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND vexil97-romfont ${VGABIOS_IMAGE} ${ROM_FONTS_CPP}
  DEPENDS vexil97-romfont ${VGABIOS_IMAGE}
  COMMENT "Extracting the ROM character sets from ${VGABIOS_IMAGE}")
add_custom_target(vexil97_rom_fonts DEPENDS ${ROM_FONTS_CPP})
