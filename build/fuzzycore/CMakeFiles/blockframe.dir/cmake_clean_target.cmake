file(REMOVE_RECURSE
  "libblockframe.a"
)
