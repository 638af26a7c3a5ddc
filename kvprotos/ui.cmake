# Board and token display configuration of the game.
kv_add_proto_library(kvuiconfigprotos PROTOS gameBoxUIConfig.proto)
