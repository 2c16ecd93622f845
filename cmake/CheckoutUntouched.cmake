# Tests write only into temporary folders of their own. CTest runs this script before every other test
# (MODE snapshot) and after all of them (MODE compare): a file a test added to the checkout, or a tracked file it
# changed, fails the run by name. Ignored files count too (a picture or log a test leaves is ignored by git, but
# is still in the checkout); the build folder itself does not. Without git, or outside a git checkout, nothing is
# checked.
#
#   cmake -DSOURCE=<checkout> -DBINARY=<build folder> -DSNAPSHOT=<file> -DMODE=snapshot|compare -P CheckoutUntouched.cmake

cmake_minimum_required(VERSION 3.25)
find_program(TW_GIT git)
if(NOT TW_GIT OR NOT EXISTS "${SOURCE}/.git")
  message(STATUS "no git checkout at ${SOURCE}: what the tests leave there is not checked")
  file(WRITE "${SNAPSHOT}" "")
  return()
endif()

# The status lines of the checkout, without the build folder (nor a folder that holds it).
function(tw_checkout_status out)
  execute_process(COMMAND "${TW_GIT}" -C "${SOURCE}" status --porcelain=v1 --ignored --untracked-files=normal
                  OUTPUT_VARIABLE status RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH build "${SOURCE}" "${BINARY}")
  string(REPLACE ";" "\\;" status "${status}")
  string(REPLACE "\n" ";" lines "${status}")
  set(kept)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(SUBSTRING "${line}" 3 -1 path)
    string(REGEX REPLACE "/$" "" dir "${path}")
    string(FIND "${build}/" "${dir}/" holds_build)
    string(FIND "${path}" "${build}/" in_build)
    if(NOT build MATCHES "^\\.\\." AND (holds_build EQUAL 0 OR in_build EQUAL 0))
      continue()
    endif()
    list(APPEND kept "${line}")
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

tw_checkout_status(now)
if(MODE STREQUAL "snapshot")
  string(REPLACE ";" "\n" text "${now}")
  file(WRITE "${SNAPSHOT}" "${text}")
  return()
endif()

if(NOT EXISTS "${SNAPSHOT}")
  message(FATAL_ERROR "${SNAPSHOT} is missing: the snapshot before the tests did not run")
endif()
file(STRINGS "${SNAPSHOT}" before)
set(added)
foreach(line IN LISTS now)
  if(NOT line IN_LIST before)
    list(APPEND added "${line}")
  endif()
endforeach()
if(added)
  string(REPLACE ";" "\n  " listed "${added}")
  message(FATAL_ERROR "the tests left this in the checkout ${SOURCE} (git status; tests write only into "
                      "temporary folders of their own):\n  ${listed}")
endif()
