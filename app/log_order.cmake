# expect_in_order(<label> <log> <line>...): fails unless every line occurs in the log, each after the
# one before it. The lines are read as ARGV<n>, so a line may hold a semicolon.
function(expect_in_order label log)
  set(last -1)
  math(EXPR final "${ARGC} - 1")
  foreach(i RANGE 2 ${final})
    set(line "${ARGV${i}}")
    string(FIND "${log}" "${line}" at)
    if(at LESS 0 OR at LESS last)
      message(FATAL_ERROR "${label}: '${line}' missing or out of order:\n${log}")
    endif()
    set(last ${at})
  endforeach()
endfunction()
