# A long dictation is polished as its short pieces are: every spoken mark converted, a take-back
# reaching back only to the sentence end before it. The texts are made here, not stored.
function(expect_polish name said expected)
  set(input_file "${WORK}/${name}.txt")
  file(WRITE "${input_file}" "${said}")
  execute_process(COMMAND "${CLI}" polish INPUT_FILE "${input_file}" OUTPUT_VARIABLE pasted
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(LENGTH "${said}" said_length)
  string(LENGTH "${pasted}" pasted_length)
  if(NOT status EQUAL 0 OR NOT pasted STREQUAL expected)
    string(SUBSTRING "${pasted}" 0 200 head)
    message(SEND_ERROR "${name} (${said_length} bytes said, ${pasted_length} pasted, exit ${status}): ${head}")
  endif()
endfunction()

# Corrections and sentence ends said throughout, a take-back at the very end (about 84 KB).
string(REPEAT "meet me at five pm i mean six pm period " 2100 said)
string(APPEND said "the room is big scratch that the room is small period")
string(REPEAT "Meet me at 6 pm. " 2100 expected)
string(APPEND expected "The room is small.")
expect_polish(corrections "${said}" "${expected}")

# Plain sentences, each ended by a spoken "period" (about 300 KB).
string(REPEAT "the report is ready period " 11000 said)
string(REPEAT "The report is ready. " 11000 expected)
string(STRIP "${expected}" expected)
expect_polish(sentences "${said}" "${expected}")

# One unpunctuated dictation (about 130 KB), as the recognizer gives it, with a take-back at its end:
# the instruction it takes back goes, every clause before it stays.
string(REPEAT "we checked the logs and the server is fine " 3000 said)
string(APPEND said "restart it at noon scratch that restart it tonight")
set(input_file "${WORK}/unpunctuated.txt")
file(WRITE "${input_file}" "${said}")
execute_process(COMMAND "${CLI}" polish INPUT_FILE "${input_file}" OUTPUT_VARIABLE pasted RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(LENGTH "${pasted}" pasted_length)
string(REGEX MATCHALL "server is fine" kept "${pasted}")
list(LENGTH kept kept_count)
string(FIND "${pasted}" "the server is fine. Restart it tonight." ending)
math(EXPR ending_expected "${pasted_length} - 39")
if(NOT status EQUAL 0 OR NOT kept_count EQUAL 3000 OR NOT ending EQUAL ending_expected)
  string(SUBSTRING "${pasted}" 0 200 head)
  message(SEND_ERROR "unpunctuated: ${kept_count} of 3000 clauses kept, ending at ${ending} (exit ${status}): ${head}")
endif()
