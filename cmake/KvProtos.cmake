# kv_add_proto_library(<target> PROTOS a.proto b.proto ... [IMPORT_DIRS dir ...] [DEPS target ...])
# Generates C++ from proto2 schemas at build time (never committed) into the
# build tree and wraps it in a static library linked whole. IMPORT_DIRS lets
# schemas import schemas of other proto libraries; the target's own folder is
# always one.
kv_require_package(Protobuf DEB libprotobuf-dev protobuf-compiler)

function(kv_add_proto_library target)
  cmake_parse_arguments(ARG "" "" "PROTOS;IMPORT_DIRS;DEPS" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${out_dir})
  set(import_args -I${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d ${ARG_IMPORT_DIRS})
    list(APPEND import_args -I${d})
  endforeach()
  set(srcs)
  set(hdrs)
  foreach(proto ${ARG_PROTOS})
    get_filename_component(abs ${proto} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${abs})
    string(REGEX REPLACE "\\.proto$" "" base ${rel})
    list(APPEND srcs ${out_dir}/${base}.pb.cc)
    list(APPEND hdrs ${out_dir}/${base}.pb.h)
    add_custom_command(
      OUTPUT ${out_dir}/${base}.pb.cc ${out_dir}/${base}.pb.h
      COMMAND protobuf::protoc --cpp_out=${out_dir} ${import_args} ${abs}
      DEPENDS ${abs} protobuf::protoc
      COMMENT "protoc ${rel}"
      VERBATIM)
  endforeach()
  # A static archive linked whole: every message of a schema registers at
  # start-up even when the program names none of its types in code, and the
  # program loads no library of ours at run time. Consumers link <target>,
  # which carries the archive with that link feature.
  set(archive ${target}_objects)
  add_library(${archive} STATIC ${srcs} ${hdrs})
  target_include_directories(${archive} SYSTEM PUBLIC ${out_dir})
  target_link_libraries(${archive} PUBLIC ${ARG_DEPS})
  kv_link_dependency(${archive} PUBLIC protobuf::libprotobuf kv_static_protobuf)
  # Generated code is not ours to keep warning-free, nor to compile to units.
  target_compile_options(${archive} PRIVATE -w)
  set_target_properties(${archive} PROPERTIES KV_NO_UNITY ON)
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>")
  set_property(TARGET ${target} PROPERTY KV_PROTO_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
