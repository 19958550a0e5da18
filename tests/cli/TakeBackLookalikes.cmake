# `vantrel-cli transcribe` of flite speech where a voice says a take-back and words that sound like
# it the same way ("scratch 'at", "scratch 'ut"): said in the middle of speech, the command is
# written; said first, where it would take back nothing, the words that sound like it stay words.
# The recordings are made here, not stored.
find_program(FLITE flite REQUIRED)
file(MAKE_DIRECTORY "${WORK}")

# voice | said | whether the take-back's words are to be written
set(cases
  "awb|please buy some apples and pears scratch that just apples|yes"
  "kal16|please buy some apples and pears scratch that just apples|yes"
  "awb|scratch out the old name and write the new one|no")
set(n 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 voice)
  list(GET fields 1 said)
  list(GET fields 2 written)
  math(EXPR n "${n} + 1")
  set(wav "${WORK}/said-${n}.wav")
  execute_process(COMMAND "${FLITE}" -voice ${voice} -t "${said}" -o "${wav}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "flite could not speak with the ${voice} voice")
  endif()
  execute_process(COMMAND "${CLI}" transcribe "${wav}" OUTPUT_VARIABLE heard RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(TOLOWER "${heard}" heard)
  string(FIND "${heard}" "scratch that" at)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${voice}: \"${said}\": transcribe exited ${status}")
  elseif(written STREQUAL "yes" AND at EQUAL -1)
    message(SEND_ERROR "${voice}: \"${said}\" was heard without the take-back: ${heard}")
  elseif(written STREQUAL "no" AND NOT at EQUAL -1)
    message(SEND_ERROR "${voice}: \"${said}\" was heard as a take-back: ${heard}")
  endif()
endforeach()
