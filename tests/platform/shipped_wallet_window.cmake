# The installed wallet module must not read the end-to-end tests' wallet script; the tested copy
# must, or the check proves nothing. Run with -DSHIPPED=<module> -DTESTED=<module>.
file(STRINGS "${SHIPPED}" shipped REGEX "QIV_WALLET_TEST_SCRIPT")
file(STRINGS "${TESTED}" tested REGEX "QIV_WALLET_TEST_SCRIPT")
if(shipped)
  message(FATAL_ERROR "the installed wallet module carries the test wallet hook: ${SHIPPED}")
endif()
if(NOT tested)
  message(FATAL_ERROR "the tested wallet module lacks the test wallet hook: ${TESTED}")
endif()
