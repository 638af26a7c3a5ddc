# The asynchronous online game protocol ("async.proto"). It extends the
# envelope of vrnprotos and carries its player and push records.
set(KV_VRNPROTOS_SOURCE_DIR ${CMAKE_SOURCE_DIR}/vrnprotos)

kv_add_proto_library(kvasyncprotos
  PROTOS async.proto
  IMPORT_DIRS ${KV_VRNPROTOS_SOURCE_DIR}
  DEPS vrnprotos)

file(GLOB kvasyncprotos_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/async/*.cpp)
kv_add_tests(kvasyncprotos_tests SOURCES ${kvasyncprotos_test_sources} LIBS kvasyncprotos
  DEFINITIONS
    KV_PROTOC="$<TARGET_FILE:protobuf::protoc>"
    KV_VRNPROTOS_DIR="${KV_VRNPROTOS_SOURCE_DIR}"
    KV_KVPROTOS_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
  INCLUDES ${KV_VRNPROTOS_SOURCE_DIR}/tests/support)
