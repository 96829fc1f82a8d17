# What a Linux installation holds besides the programs, and the Debian
# packages CPack makes of it (scripts/package):
#   network-firmware-update         the window program, nfu, scramble, the desktop
#                                   entry, icons, AppStream metainfo, man pages,
#                                   translations, the Ansible collection: every
#                                   install rule that names no component of its own
#   network-firmware-update-devsim  the device simulator (component devsim)
# Man pages and the changelog are installed compressed, as Debian wants them.
include(GNUInstallDirs)

set(NFU_PACKAGE network-firmware-update)
set(NFU_PACKAGE_DEVSIM network-firmware-update-devsim)
# Install rules without a component of their own (the programs, translations)
# belong to the main package.
if(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
  set(NFU_MAIN_COMPONENT ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
else()
  set(NFU_MAIN_COMPONENT Unspecified)
endif()
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

# gzip -9n: no name or time stamp inside, so the same input packs the same.
function(nfu_gzip_file source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

# The release's version and date: the version from project(), which the
# newest entry of the Debian changelog must name; its date from that entry.
file(STRINGS ${packaging}/debian/changelog changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]*)\\)" _ "${changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog begins with version '${CMAKE_MATCH_1}', "
                      "but CMakeLists.txt names ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
file(STRINGS ${packaging}/debian/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "no date in the newest entry of packaging/debian/changelog: ${changelog_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
list(FIND "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec" ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(NFU_MAN_DATE ${year}-${month}-${day})

# The man pages, from packaging/man/*.1.in with that version and date
# (readable in the build: man -l build/release/packaging/man/nfu.1).
file(GLOB man_templates CONFIGURE_DEPENDS ${packaging}/man/*.1.in)
set(compressed)
foreach(template IN LISTS man_templates)
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${template} ${CMAKE_BINARY_DIR}/packaging/man/${name} @ONLY)
  nfu_gzip_file(${CMAKE_BINARY_DIR}/packaging/man/${name} ${CMAKE_BINARY_DIR}/packaging/man/${name}.gz)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/man/${name}.gz)
endforeach()
nfu_gzip_file(${packaging}/debian/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(nfu_packaging_files ALL DEPENDS ${compressed} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(TARGETS scramble)
install(TARGETS devsim COMPONENT devsim)
foreach(page IN LISTS compressed)
  # The simulator's page goes with the simulator.
  if(page MATCHES "/devsim\\.1\\.gz$")
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT devsim)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
install(FILES ${packaging}/linux/network-firmware-update.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/linux/org.example.NetworkFirmwareUpdate.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The Ansible collection, where Debian's ansible-core looks for collections.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/integrations/ansible/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/network_firmware_update/fleet
  PATTERN __pycache__ EXCLUDE PATTERN "*.pyc" EXCLUDE)
set(packages ${NFU_PACKAGE} ${NFU_PACKAGE_DEVSIM})
set(components ${NFU_MAIN_COMPONENT} devsim)
foreach(package component IN ZIP_LISTS packages components)
  install(FILES ${packaging}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${NFU_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Network Firmware Update maintainers <maintainers@users.noreply.c-seed-50782205.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${NFU_MAIN_COMPONENT} devsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Directories as dpkg makes them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

string(TOUPPER ${NFU_MAIN_COMPONENT} main)
set(CPACK_DEBIAN_${main}_PACKAGE_NAME ${NFU_PACKAGE})
# The toolkit's own texts (standard buttons, file dialogs) in the user's language.
set(CPACK_DEBIAN_${main}_PACKAGE_DEPENDS "wx3.2-i18n")
set(CPACK_DEBIAN_${main}_DESCRIPTION "find, flash and configure lighting-network devices
Network Firmware Update maintains lighting-network devices on the local
network over one small UDP protocol (port 6464). The window program finds the
devices by broadcast and lists them with name, firmware version, IPv4 address
and serial number; it flashes firmware images into them, sets their IPv4
settings, makes them identify themselves, assigns MAC address and serial
number and saves a picture of their display.

nfu does the same from the command line, for scripts and machines without a
desktop; scramble converts firmware image files between their plain and
scrambled forms.")
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME ${NFU_PACKAGE_DEVSIM})
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DEVSIM_DESCRIPTION "simulator of lighting-network devices for Network Firmware Update
devsim answers the update protocol of Network Firmware Update as many
devices would, each on its own address, with faults on demand (lost, late or
duplicated replies, slow erase, another platform). It keeps what is written
to each device and logs every datagram, so that the tools can be tried and
tested without hardware. It runs only in a network namespace of its own.")

include(CPack)
