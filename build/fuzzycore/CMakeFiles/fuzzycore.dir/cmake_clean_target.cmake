file(REMOVE_RECURSE
  "libfuzzycore.a"
)
