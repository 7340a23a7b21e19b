# Fails the build when the bundled wallet script is over the 1 MiB that the bridge serves.
file(SIZE ${SCRIPT} bytes)
if(bytes GREATER 1048576)
  file(REMOVE ${SCRIPT})
  message(FATAL_ERROR "The wallet script is ${bytes} bytes, over the 1 MiB bound")
endif()
