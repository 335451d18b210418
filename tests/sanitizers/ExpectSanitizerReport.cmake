# Runs the sanitizer probe with one fault and passes when the report of that fault comes out under the
# options and suppressions of the environment it inherits. The report stays in this script's hands: a
# passing run prints none, so that a sanitizer report in the suite's log is always a real one.
#
#   cmake -DPROBE=<program> -DFAULT=<fault> -P ExpectSanitizerReport.cmake

# Each fault's report, and for the leak the frames that show where it was made: our slot, with the event
# loop's dispatch beneath it, which a suppression of the loop's own functions would have hidden.
set(expected_leak-in-event-loop "ERROR: LeakSanitizer: detected memory leaks" "in dropSharedPointerCycle"
    "in QCoreApplication::notifyInternal2")
set(expected_index-within-capacity "Assertion '__n < this->size\\(\\)' failed")
set(expected_float-to-int-overflow "runtime error: 1e\\+12 is outside the range of representable values of type 'int'")
set(expected_stack-use-after-return "ERROR: AddressSanitizer: stack-use-after-return")

if(NOT DEFINED expected_${FAULT})
  message(FATAL_ERROR "No report is known for the fault \"${FAULT}\"")
endif()
execute_process(COMMAND "${PROBE}" "${FAULT}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "The probe ended normally after the fault \"${FAULT}\":\n${output}")
endif()
foreach(pattern IN LISTS expected_${FAULT})
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "The report of the fault \"${FAULT}\" lacks \"${pattern}\":\n${output}")
  endif()
endforeach()
message(STATUS "The fault \"${FAULT}\" was reported")
