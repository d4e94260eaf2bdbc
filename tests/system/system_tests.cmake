# The tests of the whole program from outside, registered with labels: `ctest -L window`
# (the window under Xvfb), `-L web` (the page in three browsers), `-L install` and
# `-L same-pictures`; every one of them also carries the label system, so that
# `ctest -LE system` runs the unit tests alone. A test that needs another build is skipped,
# with the reason, until its cache variable names it.
set(KTD_WEB_PAGE "" CACHE FILEPATH
  "The web build's page (build-web/tokinowatari.html) for the browser tests, ctest -L web")
set(KTD_SAME_PICTURES_BUILD "" CACHE PATH
  "A second build folder (say, the clang build) whose pictures must equal this build's, ctest -L same-pictures")

set(KTD_SYSTEM ${CMAKE_SOURCE_DIR}/tests/system)

function(ktd_system_test name label)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${label};system" TIMEOUT 900 SKIP_RETURN_CODE 77)
endfunction()

# A test that cannot run in this build says why and counts as skipped.
function(ktd_skipped_test name label reason)
  message(STATUS "${name} skipped: ${reason}")
  ktd_system_test(${name} ${label} sh -c "echo 'skipped: ${reason}' && exit 77")
endfunction()

if(KTD_WITH_SDL)
  ktd_system_test(window.idle window ${KTD_SYSTEM}/window-check $<TARGET_FILE:ktd>)
  # It measures the CPU the idle window uses: nothing else runs beside it.
  set_tests_properties(window.idle PROPERTIES RUN_SERIAL ON)
  ktd_system_test(window.files window ${KTD_SYSTEM}/window-files ${CMAKE_BINARY_DIR})
  ktd_system_test(window.e2e window ${KTD_SYSTEM}/window-e2e ${CMAKE_BINARY_DIR})
else()
  ktd_skipped_test(window window "built without the window (KTD_WITH_SDL=OFF)")
endif()

ktd_system_test(install install ${KTD_SYSTEM}/install-check ${CMAKE_BINARY_DIR})

if(KTD_SAME_PICTURES_BUILD)
  ktd_system_test(same-pictures same-pictures
    ${KTD_SYSTEM}/same-pictures ${CMAKE_BINARY_DIR} ${KTD_SAME_PICTURES_BUILD})
else()
  ktd_skipped_test(same-pictures same-pictures
    "no second build to compare with: configure with -DKTD_SAME_PICTURES_BUILD=DIR (say, a clang build)")
endif()

if(KTD_WEB_PAGE)
  ktd_system_test(web.browsers web
    ${CMAKE_SOURCE_DIR}/scripts/web-test --page ${KTD_WEB_PAGE} --build ${CMAKE_BINARY_DIR})
  set_tests_properties(web.browsers PROPERTIES TIMEOUT 3600)
else()
  ktd_skipped_test(web.browsers web
    "no page to test: build it with scripts/web and configure with -DKTD_WEB_PAGE=build-web/tokinowatari.html")
endif()
