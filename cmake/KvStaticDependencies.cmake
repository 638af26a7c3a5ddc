# The libraries a player's program links from Debian's static archives.
#
# Every shared object a program loads costs its start: the dynamic linker maps
# and relocates it, and every symbol it looks up afterwards (the GL driver
# loads LLVM, with tens of thousands) searches the program's objects first.
# The program (KV_STATIC_DEPENDENCIES on) therefore links the libraries below
# from their archives; the test and tool programs link the shared ones, as
# they are listed where each folder uses them. SDL2, GL and the C++ runtime
# stay shared (the driver brings them in any case), and so do Boost, whose
# log library names its symbols apart in its archive.
#
# kv_link_dependency(<target> <PUBLIC|PRIVATE|INTERFACE> <shared target> <archive target>)
# links the shared target, or the archive target (kv_static_<name> below) into
# a program that asks for archives.

function(kv_static_archive name file)
  find_library(KV_STATIC_ARCHIVE_${name} NAMES ${file} NO_DEFAULT_PATH
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib)
  if(NOT KV_STATIC_ARCHIVE_${name})
    message(FATAL_ERROR "${file} not found (the -dev package of ${name}): run scripts/install-deps")
  endif()
  add_library(kv_static_${name} STATIC IMPORTED GLOBAL)
  # The link check (scripts/check-link) holds the program to these.
  string(REGEX REPLACE "^lib(.*)\\.a$" "\\1" stem ${file})
  set_property(GLOBAL APPEND PROPERTY KV_STATIC_ARCHIVE_STEMS ${stem})
  set_target_properties(kv_static_${name} PROPERTIES
    IMPORTED_LOCATION ${KV_STATIC_ARCHIVE_${name}}
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

function(kv_link_dependency target scope shared archive)
  set(wanted "$<BOOL:$<TARGET_PROPERTY:KV_STATIC_DEPENDENCIES>>")
  target_link_libraries(${target} ${scope} "$<IF:${wanted},${archive},${shared}>")
endfunction()

# Each archive with what it needs after it on the link line.
kv_static_archive(z libz.a)
kv_static_archive(png libpng16.a kv_static_z m)
kv_static_archive(jpeg libjpeg.a)
kv_static_archive(brotlicommon libbrotlicommon.a)
kv_static_archive(brotlidec libbrotlidec.a kv_static_brotlicommon)
kv_static_archive(freetype libfreetype.a kv_static_png kv_static_z kv_static_brotlidec)
kv_static_archive(expat libexpat.a)
kv_static_archive(fontconfig libfontconfig.a kv_static_freetype kv_static_expat)
kv_static_archive(gumbo libgumbo.a)
kv_static_archive(litehtml liblitehtml.a kv_static_gumbo)
kv_static_archive(cmark libcmark.a)
kv_static_archive(minizip libminizip.a kv_static_z)
kv_static_archive(ogg libogg.a)
kv_static_archive(vorbis libvorbis.a kv_static_ogg m)
kv_static_archive(vorbisfile libvorbisfile.a kv_static_vorbis)
kv_static_archive(glew libGLEW.a OpenGL::GL OpenGL::GLX)
kv_static_archive(crypto libcrypto.a ${CMAKE_DL_LIBS} Threads::Threads)
kv_static_archive(ssl libssl.a kv_static_crypto)
kv_static_archive(protobuf libprotobuf.a kv_static_z Threads::Threads)
