# nfu_add_translations()
#
# Compiles every po/<language>.po into
# ${CMAKE_BINARY_DIR}/locale/<language>/LC_MESSAGES/network-firmware-update.mo
# (where the programs of the build tree find it) and installs it with the
# window program under share/locale. msgfmt --check refuses a catalogue whose
# format strings do not match their English originals.
include(GNUInstallDirs)
find_program(NFU_MSGFMT msgfmt REQUIRED)

set(NFU_TRANSLATION_DOMAIN network-firmware-update)

function(nfu_add_translations)
  file(GLOB catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
  set(compiled)
  foreach(po IN LISTS catalogues)
    get_filename_component(language ${po} NAME_WE)
    set(folder ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES)
    set(mo ${folder}/${NFU_TRANSLATION_DOMAIN}.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${NFU_MSGFMT} --check -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Compiling the ${language} catalogue"
      VERBATIM)
    list(APPEND compiled ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
  endforeach()
  add_custom_target(translations ALL DEPENDS ${compiled})
  # Building a program alone brings its catalogues up to date too.
  foreach(program NetworkFirmwareUpdate nfu)
    if(TARGET ${program})
      add_dependencies(${program} translations)
    endif()
  endforeach()
endfunction()
